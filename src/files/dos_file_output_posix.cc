// Written files on a POSIX host, the system calls (dos_file_output.cc has
// the rest).  Every step goes through the descriptor of the target's
// folder that the walk reached, so the folder checked is the folder
// written.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "process/ctrl_break.h"
#include "files/dos_file_host.h"
#include "files/dos_file_output_host.h"
#include "files/dos_file_walk_posix.h"
#include "files/posix_handle.h"

TempNameParts HostTempNameParts() {
  TempNameParts parts;
  parts.pid = static_cast<unsigned long>(::getpid());
  if (::getrandom(&parts.random_bits, sizeof parts.random_bits, GRND_NONBLOCK) ==
      static_cast<ssize_t>(sizeof parts.random_bits))
    return parts;
  // No entropy yet (early boot).
  static unsigned long long counter = 0;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  parts.random_bits = static_cast<unsigned long long>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^
                      static_cast<unsigned long long>(now.tv_sec) ^ (++counter << 32);
  return parts;
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether name in the folder is still the file open as fd.
bool StillNamed(int dir_fd, const char* name, int fd) {
  struct stat by_name, by_fd;
  return ::fstatat(dir_fd, name, &by_name, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &by_fd) == 0 && SameFile(by_name, by_fd);
}

// Opens a temporary file to try its lock: for writing (NFS grants a lock
// that excludes others only on a file open for writing; nothing is
// written), or for reading when its permission bits allow only that;
// never waits, never follows a link.
int OpenToLock(int dir_fd, const char* name) {
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = ::openat(dir_fd, name, O_WRONLY | flags);
  if (fd < 0 && errno == EACCES) fd = ::openat(dir_fd, name, O_RDONLY | flags);
  return fd;
}

// A stale temporary file: a plain file of the running user whose lock is
// free.  It is removed while its lock is held, and only when the name
// still is the file locked.
void RemoveIfStale(int dir_fd, const char* name) {
  struct stat st;
  if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return;
  int fd = OpenToLock(dir_fd, name);
  if (fd < 0) return;
  struct stat opened;
  if (::fstat(fd, &opened) == 0 && SameFile(opened, st) && S_ISREG(opened.st_mode) &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(dir_fd, name, fd))
    ::unlinkat(dir_fd, name, 0);
  ::close(fd);
}

}  // namespace

void HostRemoveStaleTemporaries(const TempPlace& place, std::string_view base) {
  const int dir_fd = FdOf(place.folder);
  int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return;
  }
  while (const dirent* e = ::readdir(d)) {
    if (IsTemporaryName(e->d_name, base)) RemoveIfStale(dir_fd, e->d_name);
  }
  ::closedir(d);
}

namespace {

NewTemporary Failed(int err) {
  NewTemporary made;
  made.error = HostError{err};
  return made;
}

NewTemporary NameTaken() {
  NewTemporary made;
  made.name_taken = true;
  return made;
}

}  // namespace

NewTemporary HostCreateTemporary(const TempPlace& place, const std::string& name,
                                 const std::string&) {
  // A target name the folder cannot hold is refused before anything is
  // written, not at the rename.
  if (name.size() > NAME_MAX || place.target_name.size() > NAME_MAX) return Failed(ENAMETOOLONG);
  const int dir_fd = FdOf(place.folder);
  int fd = ::openat(dir_fd, name.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return errno == EEXIST ? NameTaken() : Failed(errno);
  // The lock tells every other run (in any PID namespace, on any machine
  // sharing the folder) that this file is live.  Another run's cleanup may
  // have found the new file before it was locked: then the name is given
  // up and another one made.  Where the file system has no locks, there is
  // none to take, and no cleanup removes the file either.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::unlinkat(dir_fd, name.c_str(), 0);
    ::close(fd);
    return NameTaken();
  }
  if (!StillNamed(dir_fd, name.c_str(), fd)) {
    ::close(fd);
    return NameTaken();
  }
  // A second descriptor of the same open file keeps the lock while the
  // commit closes the first (which reports a late write error) and renames
  // the file into place.
  int lock_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (lock_fd < 0) {
    int err = errno;
    ::unlinkat(dir_fd, name.c_str(), 0);
    ::close(fd);
    return Failed(err);
  }
  const KeptMarks& marks = place.marks;
  if (marks.replacing) {
    // The new file keeps the old one's owner, where allowed, and its
    // permission bits (set-id bits are never carried over).
    if (marks.owner != ::geteuid() || marks.group != ::getegid())
      (void)::fchown(fd, marks.owner, marks.group);
    (void)::fchmod(fd, marks.mode & 0777);
  }
  NewTemporary made;
  made.file = HostHandleOf(fd);
  made.lock = HostHandleOf(lock_fd);
  return made;
}

// unlinkat is safe in a signal handler; the temporary file may stay open.
void HostRemovePending(const PendingOutput& pending) {
  ::unlinkat(FdOf(pending.folder), pending.temp, 0);
}

HostError HostFlush(HostHandle file) {
  if (::fdatasync(FdOf(file)) != 0 && errno != EINVAL && errno != EROFS) return HostError{errno};
  return HostError{};
}

HostError HostClose(HostHandle file) {
  // On Linux the descriptor is gone even when close reports EINTR.
  if (::close(FdOf(file)) != 0 && errno != EINTR) return HostError{errno};
  return HostError{};
}

HostError HostReplace(const PendingOutput& pending, const OutputFile& out) {
  const char* target_name = out.target_path.c_str() + pending.folder_length;
  const int dir_fd = FdOf(pending.folder);
  if (::renameat(dir_fd, pending.temp, dir_fd, target_name) != 0) return HostError{errno};
  return HostError{};
}

namespace {

// A character device (/dev/null as a bulletin that nobody wants) is
// written where it is: replacing it by a plain file would break the system.
DosError OpenDeviceInPlace(WalkedName& walked, OutputFile& out) {
  int fd = OpenWalked(walked, O_WRONLY);
  int err = errno;
  std::string path = walked.dir_path + walked.name;
  CloseWalked(walked);
  if (fd < 0) return DosErrorFor(HostError{err}, FileOp::kCreate, path);
  out.handle = HostHandleOf(fd);
  out.target_path = path;
  return kDosOk;
}

}  // namespace

DosError HostCreateOutput(std::string_view name, NameForm form, OutputFile& out) {
  ResetOutput(out);
  // Links on the way and at the end obey the link rule; an allowed link at
  // the end stays a link (a dangling one names the file it would point to).
  WalkedName walked;
  if (int err = WalkName(name, form, LastLink::kFollow, walked))
    return DosErrorFor(HostError{err}, FileOp::kCreate, std::string());
  const std::string target = walked.dir_path + walked.name;
  bool replacing = walked.fd >= 0;
  struct stat st = walked.st;
  if (replacing) {
    if (S_ISCHR(st.st_mode)) return OpenDeviceInPlace(walked, out);
    // A folder, FIFO, socket or block device is never a bulletin.
    if (!S_ISREG(st.st_mode)) {
      CloseWalked(walked);
      return DosErrorFor(HostError{EACCES}, FileOp::kCreate, target);
    }
    // A read-only or immutable file, or one on a read-only mount, is
    // refused before anything is written, as DOS refuses it.  Read-only
    // is the owner's write permission: root, whom permissions do not
    // stop, is refused such a file too.
    if (!(st.st_mode & S_IWUSR)) {
      CloseWalked(walked);
      return DosErrorFor(HostError{EACCES}, FileOp::kCreate, target);
    }
    if (::faccessat(walked.dir_fd, walked.name.c_str(), W_OK, AT_EACCESS) != 0) {
      int err = errno;
      CloseWalked(walked);
      return DosErrorFor(HostError{err}, FileOp::kCreate, target);
    }
    ::close(walked.fd);
    walked.fd = -1;
  }

  TempPlace place;
  place.folder = HostHandleOf(walked.dir_fd);
  place.folder_path = walked.dir_path;
  place.target_name = walked.name;
  if (replacing) place.marks = KeptMarks{true, st.st_uid, st.st_gid, st.st_mode, 0};
  const DosError code = CreateTemporary(place, out);
  if (code == kDosOk) walked.dir_fd = -1;  // the pending entry holds it now
  CloseWalked(walked);
  return code;
}

DosError HostWriteOutput(OutputFile& out, const void* data, std::size_t count) {
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(FdOf(out.handle), bytes + done, count - done);
    if (n < 0) {
      // A write that waited and was cut short by a Ctrl-Break is not
      // started again: the break ends the run.
      int err = errno;
      if (err == EINTR) {
        TakePendingBreak();
        continue;
      }
      return DosErrorFor(HostError{err}, FileOp::kWrite, out.temp_path);
    }
    if (n == 0) return DosErrorFor(HostError{ENOSPC}, FileOp::kWrite, out.temp_path);
    done += static_cast<std::size_t>(n);
  }
  return kDosOk;
}
