/*
 * Repeats write until all bytes are out: a short write resumes at done, EINTR retries, other
 * failures drop the rest.
 */
#include "platform/standard_output.h"

#include <unistd.h>

#include <cerrno>

void WriteStandardOutput(const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t w = ::write(STDOUT_FILENO, bytes + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
}
