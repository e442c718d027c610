/*
 * Opens both ends of a pseudo-terminal and feeds one while the program reads the other. The
 * constructor sets the modes, Feed writes in pieces, WaitUntilTaken watches the unread input, and
 * HangUp closes the controlling end.
 */
#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

PseudoTerminal::PseudoTerminal(bool raw) {
  master_fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_fd_ < 0 || ::grantpt(master_fd_) != 0 || ::unlockpt(master_fd_) != 0) return;
  // Fed in pieces as the reader makes room (see Feed).
  if (::fcntl(master_fd_, F_SETFL, ::fcntl(master_fd_, F_GETFL) | O_NONBLOCK) != 0) return;
  const char* name = ::ptsname(master_fd_);
  if (name == nullptr) return;
  device_ = name;
  // Held open here, so the terminal's modes stay as set below.
  int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  termios modes{};
  if (::tcgetattr(fd, &modes) != 0) {
    ::close(fd);
    return;
  }
  if (raw) {
    ::cfmakeraw(&modes);
  } else {
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  }
  if (::tcsetattr(fd, TCSANOW, &modes) != 0) {
    ::close(fd);
    return;
  }
  // Set last, so ok() is true only when every step succeeded; after an early return the destructor
  // still closes the master.
  slave_fd_ = fd;
}

PseudoTerminal::~PseudoTerminal() {
  HangUp();
  if (slave_fd_ >= 0) ::close(slave_fd_);
}

bool PseudoTerminal::Feed(std::string_view bytes) const {
  while (!bytes.empty()) {
    // A reader that stopped reading fails the feed instead of hanging it.
    pollfd ready{master_fd_, POLLOUT, 0};
    // The 10 seconds start anew for each piece, so a slow reader that keeps reading can take
    // longer in total.
    if (::poll(&ready, 1, 10000) <= 0) return false;
    ssize_t n = ::write(master_fd_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool PseudoTerminal::WaitUntilTaken(int timeout_ms) const {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int waiting = 0;
    if (::ioctl(slave_fd_, FIONREAD, &waiting) != 0) return false;
    if (waiting == 0) return true;
    // Checked after the count, so even a timeout of 0 looks at the input once.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void PseudoTerminal::HangUp() {
  if (master_fd_ >= 0) ::close(master_fd_);
  // Makes a second call harmless, such as the destructor's after a test hung up.
  master_fd_ = -1;
}
