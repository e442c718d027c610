#include "platform/standard_output.h"

#include <windows.h>

void WriteStandardOutput(const char* bytes, std::size_t size) {
  // The handle itself, not the C library's descriptor 1, which is in text
  // mode and would turn the line's LF into CR LF.
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  std::size_t done = 0;
  while (done < size) {
    DWORD wrote = 0;
    DWORD chunk = static_cast<DWORD>(size - done);
    if (!WriteFile(out, bytes + done, chunk, &wrote, nullptr) || wrote == 0) break;
    done += wrote;
  }
}
