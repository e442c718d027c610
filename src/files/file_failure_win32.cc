// Absolute host paths on Windows.
#include <windows.h>

#include "files/file_failure.h"

void AbsoluteHostPath(const char* host_path, char* out, std::size_t size) {
  if (size == 0) return;
  out[0] = '\0';
  DWORD n = GetFullPathNameA(host_path, static_cast<DWORD>(size), out, nullptr);
  if (n == 0 || n >= size) {
    // Too long or not to be made absolute: the path as the run used it.
    std::size_t i = 0;
    while (host_path[i] != '\0' && i + 1 < size) {
      out[i] = host_path[i];
      ++i;
    }
    out[i] = '\0';
  }
}
