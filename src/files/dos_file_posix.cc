// Opening, reading, closing and deleting DOS files on a POSIX host.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "process/ctrl_break.h"
#include "files/dos_file_host.h"
#include "files/dos_file_walk_posix.h"
#include "files/posix_handle.h"

// The name is walked with the link rule, and only a plain file or a
// character device is opened: a directory, FIFO, socket or block device is
// refused as DOS refuses a directory, and the open itself never waits (a
// FIFO without a writer).
DosError HostOpenExisting(std::string_view name, NameForm form, DosFile& file) {
  // The walk's errors need no path (a missing folder on the way is
  // ENOTDIR); a missing file sits in the folder reached.
  WalkedName walked;
  if (int err = WalkName(name, form, LastLink::kFollow, walked))
    return DosErrorFor(HostError{err}, FileOp::kOpen, std::string());
  if (walked.fd < 0) {
    std::string missing = walked.dir_path + walked.name;
    CloseWalked(walked);
    return DosErrorFor(HostError{ENOENT}, FileOp::kOpen, missing);
  }
  if (!S_ISREG(walked.st.st_mode) && !S_ISCHR(walked.st.st_mode)) {
    CloseWalked(walked);
    return DosErrorFor(HostError{EACCES}, FileOp::kOpen, std::string());
  }
  int fd = OpenWalked(walked, O_RDONLY | O_NONBLOCK);
  int err = errno;
  CloseWalked(walked);
  if (fd < 0) return DosErrorFor(HostError{err}, FileOp::kOpen, std::string());
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    err = errno;
    ::close(fd);
    return DosErrorFor(HostError{err}, FileOp::kOpen, std::string());
  }
  file.handle = HostHandleOf(fd);
  return kDosOk;
}

namespace {

// Read requests until count bytes arrived or the end of the file: from the
// file position, or from offset on when one is given (the position is then
// left alone).  With take_break a Ctrl-Break ends the run within one read
// request: after each read, and when it interrupts a read that waits (a
// slow device), which is then not started again.  Positioned reads also
// run on the user scan's helper threads, which leave breaks to the main
// thread (they never see the signal, so no read of theirs is interrupted).
DosError ReadRequests(int fd, void* buffer, std::size_t count, const std::uint64_t* offset,
                      bool take_break, std::size_t& got) {
  got = 0;
  char* bytes = static_cast<char*>(buffer);
  while (got < count) {
    ssize_t n = offset == nullptr
                    ? ::read(fd, bytes + got, count - got)
                    : ::pread(fd, bytes + got, count - got, static_cast<off_t>(*offset + got));
    int err = errno;
    if (take_break) TakePendingBreak();
    if (n < 0) {
      if (err == EINTR) continue;
      return DosErrorFor(HostError{err}, FileOp::kRead, std::string());
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return kDosOk;
}

}  // namespace

DosError HostReadFile(DosFile& file, void* buffer, std::size_t count, std::size_t& got) {
  return ReadRequests(FdOf(file.handle), buffer, count, nullptr, true, got);
}

DosError HostReadFileAt(DosFile& file, std::uint64_t offset, void* buffer, std::size_t count,
                        std::size_t& got) {
  return ReadRequests(FdOf(file.handle), buffer, count, &offset, false, got);
}

bool ReadsAtOffsets(const DosFile& file) {
  // A positioned read of nothing reads nothing, and fails at once (ESPIPE)
  // where positioned reads are not possible.
  char none;
  return ::pread(FdOf(file.handle), &none, 0, 0) == 0;
}

std::uint64_t OpenFileSize(const DosFile& file) {
  struct stat st;
  if (::fstat(FdOf(file.handle), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

DosError HostCloseFile(DosFile& file) {
  int fd = FdOf(file.handle);
  file.handle = HostHandle{};
  if (fd < 0) return DosErrorFor(HostError{EBADF}, FileOp::kClose, std::string());
  // On Linux the descriptor is gone even when close reports EINTR.
  if (::close(fd) != 0 && errno != EINTR)
    return DosErrorFor(HostError{errno}, FileOp::kClose, std::string());
  return kDosOk;
}

DosError HostDeleteFile(std::string_view dos_name) {
  // Nothing is removed once a Ctrl-Break has come.
  TakePendingBreak();
  // The folders on the way obey the link rule; a link as the name itself
  // is removed, not the file it points to.
  WalkedName walked;
  if (int err = WalkDosName(dos_name, LastLink::kKeep, walked))
    return DosErrorFor(HostError{err}, FileOp::kDelete, std::string());
  const std::string path = walked.dir_path + walked.name;
  int err = 0;
  if (walked.fd < 0) {
    err = ENOENT;
  } else if (!S_ISREG(walked.st.st_mode) && !S_ISLNK(walked.st.st_mode)) {
    // Only files are deleted, as on DOS; a device node such as /dev/null
    // named as a bulletin must survive a run as root.
    err = EISDIR;
  } else if (::unlinkat(walked.dir_fd, walked.name.c_str(), 0) != 0) {
    err = errno;
  }
  CloseWalked(walked);
  return err == 0 ? kDosOk : DosErrorFor(HostError{err}, FileOp::kDelete, path);
}

std::string CurrentDirectory() {
  std::string dir(PATH_MAX, '\0');
  while (::getcwd(dir.data(), dir.size()) == nullptr) {
    // A directory that was removed under us has no name; "." still reaches it.
    if (errno != ERANGE) return ".";
    dir.resize(dir.size() * 2);
  }
  dir.resize(std::char_traits<char>::length(dir.c_str()));
  return dir;
}
