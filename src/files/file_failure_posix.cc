// Absolute host paths on a POSIX host.
#include <unistd.h>

#include <cstring>

#include "files/file_failure.h"

void AbsoluteHostPath(const char* host_path, char* out, std::size_t size) {
  if (size == 0) return;
  out[0] = '\0';
  std::size_t n = 0;
  if (host_path[0] != '/') {
    // No allocation: the current directory goes straight into out.
    if (::getcwd(out, size) == nullptr) {
      out[0] = '\0';
    } else {
      n = std::strlen(out);
      if (n > 0 && out[n - 1] != '/' && n + 1 < size) out[n++] = '/';
    }
  }
  while (*host_path != '\0' && n + 1 < size) out[n++] = *host_path++;
  out[n] = '\0';
}
