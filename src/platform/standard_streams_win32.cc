#include "platform/standard_streams.h"

#include <windows.h>

const char kStandardErrorLineEnd[] = "\r\n";

namespace {

// The handle itself, not the C library's descriptor, which is in text mode
// and would turn LF into CR LF.
void WriteAll(DWORD which, const char* bytes, std::size_t size) {
  HANDLE out = GetStdHandle(which);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  std::size_t done = 0;
  while (done < size) {
    DWORD wrote = 0;
    DWORD chunk = static_cast<DWORD>(size - done);
    if (!WriteFile(out, bytes + done, chunk, &wrote, nullptr) || wrote == 0) break;
    done += wrote;
  }
}

}  // namespace

// Files opened by handle never become a standard handle on Windows, and a
// missing one is skipped by every writer here: nothing to do.
void OpenClosedStandardStreams() {}

void WriteStandardOutput(const char* bytes, std::size_t size) {
  WriteAll(STD_OUTPUT_HANDLE, bytes, size);
}

void WriteStandardError(const char* bytes, std::size_t size) {
  WriteAll(STD_ERROR_HANDLE, bytes, size);
}

int ReadStandardInputByte() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (in == nullptr || in == INVALID_HANDLE_VALUE) return kInputEnded;
  unsigned char byte = 0;
  DWORD n = 0;
  if (::ReadFile(in, &byte, 1, &n, nullptr) && n == 1) return byte;
  return kInputEnded;  // end of the file, a closed pipe or no input at all
}

void DiscardStandardInput() {}
