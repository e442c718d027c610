#include "process/standard_streams.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

const char kStandardErrorLineEnd[] = "\n";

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

void OpenClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower streams are open, so the lowest free descriptor is fd.
    int got = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    // Without a null device (a bare chroot) a folder holds the place:
    // every write to it fails, so nothing lands anywhere.
    if (got < 0) got = ::open("/", O_RDONLY | O_DIRECTORY);
    if (got >= 0 && got != fd) {
      ::dup2(got, fd);
      ::close(got);
    }
  }
}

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
  if (n < 0 && errno == EINTR) return kInputInterrupted;
  return kInputEnded;
}

void DiscardStandardInput() { ::tcflush(STDIN_FILENO, TCIFLUSH); }

void PrepareStandardOutputForAnsi() {}
