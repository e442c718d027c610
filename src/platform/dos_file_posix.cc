// Opening, reading, closing and deleting DOS files on a POSIX host.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/dos_file.h"

namespace {

// Opens an existing file; a directory is refused as DOS refuses it.
int OpenExisting(std::string_view dos_name, int flags, DosFile& file) {
  std::string path = HostPath(dos_name);
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return DosErrorFor(errno, FileOp::kOpen, path);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return DosErrorFor(err, FileOp::kOpen, path);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return DosErrorFor(EISDIR, FileOp::kOpen, path);
  }
  file.fd = fd;
  return 0;
}

}  // namespace

// Read and write, deny none: no lock is taken, and a file that may not be
// written cannot be opened at all.
int OpenRecordFile(std::string_view dos_name, DosFile& file) {
  return OpenExisting(dos_name, O_RDWR, file);
}

int OpenTextFile(std::string_view dos_name, DosFile& file) {
  return OpenExisting(dos_name, O_RDONLY, file);
}

int ReadFile(DosFile& file, void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  char* bytes = static_cast<char*>(buffer);
  while (got < count) {
    ssize_t n = ::read(file.fd, bytes + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFor(errno, FileOp::kRead, std::string());
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int ReadFileAt(DosFile& file, std::uint64_t offset, void* buffer, std::size_t count,
               std::size_t& got) {
  got = 0;
  char* bytes = static_cast<char*>(buffer);
  while (got < count) {
    ssize_t n = ::pread(file.fd, bytes + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFor(errno, FileOp::kRead, std::string());
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int CloseFile(DosFile& file) {
  int fd = file.fd;
  file.fd = -1;
  if (fd < 0) return DosErrorFor(EBADF, FileOp::kClose, std::string());
  // On Linux the descriptor is gone even when close reports EINTR.
  if (::close(fd) != 0 && errno != EINTR) return DosErrorFor(errno, FileOp::kClose, std::string());
  return 0;
}

int DeleteFile(std::string_view dos_name) {
  std::string path = HostPath(dos_name);
  // Only files are deleted, as on DOS; a device node such as /dev/null
  // named as a bulletin must survive a run as root.
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
    return DosErrorFor(EISDIR, FileOp::kDelete, path);
  if (::unlink(path.c_str()) != 0) return DosErrorFor(errno, FileOp::kDelete, path);
  return 0;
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
