// POSIX descriptors kept in the HostHandle of DosFile and OutputFile; -1
// is "no file" on both sides.
#pragma once

#include <unistd.h>

#include <cerrno>

#include "files/dos_file.h"

inline int FdOf(HostHandle handle) { return static_cast<int>(handle.value); }

inline HostHandle HostHandleOf(int fd) { return HostHandle{fd}; }

// A descriptor with one owner, closed when its owner goes out of scope.
// Release() hands it on to a record that keeps plain descriptors.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.Release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() { Reset(); }

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor held (if any) and holds fd instead.  errno is
  // kept, so a caller returning errno after a failed call still returns
  // that call's error once its descriptors are closed.
  void Reset(int fd = -1) {
    if (fd_ >= 0) {
      int saved = errno;
      ::close(fd_);
      errno = saved;
    }
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};
