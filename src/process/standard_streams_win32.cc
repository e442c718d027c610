#include "process/standard_streams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "process/exit_hooks.h"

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

namespace {

HANDLE g_ansi_console = INVALID_HANDLE_VALUE;
DWORD g_saved_console_mode = 0;
UINT g_saved_output_cp = 0;

void RestoreAnsiConsole() {
  if (g_ansi_console == INVALID_HANDLE_VALUE) return;
  SetConsoleMode(g_ansi_console, g_saved_console_mode);
  if (g_saved_output_cp != 0) SetConsoleOutputCP(g_saved_output_cp);
  g_ansi_console = INVALID_HANDLE_VALUE;
}

}  // namespace

void PrepareStandardOutputForAnsi() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out == nullptr || out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &mode)) return;
  // Older consoles know no ANSI sequences: they show them as text.
  constexpr DWORD kVirtualTerminal = 0x0004;  // ENABLE_VIRTUAL_TERMINAL_PROCESSING
  g_ansi_console = out;
  g_saved_console_mode = mode;
  g_saved_output_cp = GetConsoleOutputCP();
  SetConsoleMode(out, mode | kVirtualTerminal);
  SetConsoleOutputCP(CP_UTF8);
  AddExitHook(RestoreAnsiConsole);
}
