/*
 * Serves the standard streams on raw descriptors, without stdio buffers; both writers share one
 * loop, which gives up silently on failure.
 */
#include "platform/standard_streams.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace {

void WriteAll(int fd, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t w = ::write(fd, bytes + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
}

}  // namespace

void WriteStandardOutput(const char* bytes, std::size_t size) {
  WriteAll(STDOUT_FILENO, bytes, size);
}

void WriteStandardError(const char* bytes, std::size_t size) {
  WriteAll(STDERR_FILENO, bytes, size);
}

int ReadStandardInputByte() {
  unsigned char byte = 0;
  ssize_t n = ::read(STDIN_FILENO, &byte, 1);
  if (n == 1) return byte;
  // Not retried as in WriteAll: the caller learns that a signal broke the wait.
  if (n < 0 && errno == EINTR) return kStandardInputInterrupted;
  return kStandardInputEnded;
}

// On a pipe or file tcflush fails and the input stays unread.
void DiscardStandardInput() { ::tcflush(STDIN_FILENO, TCIFLUSH); }
