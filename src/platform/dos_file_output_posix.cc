// Written files on a POSIX host: the bytes go to a temporary file beside
// the target, which is renamed over it only when complete, so a failure
// part-way (full disk, run-time error, signal) leaves the old file whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "platform/ctrl_break.h"
#include "platform/dos_file_host.h"
#include "platform/exit_hooks.h"

namespace {

// Temporary files that the exit hooks remove if the program ends before
// they are committed.  Fixed storage, so the hook only reads plain memory
// and calls unlink, which is safe in a signal handler.
struct PendingOutput {
  volatile std::sig_atomic_t active;
  char path[PATH_MAX];
};
constexpr int kMaxPendingOutputs = 8;
PendingOutput g_pending[kMaxPendingOutputs] = {};
bool g_hook_added = false;

void RemovePendingOutputs() {
  for (PendingOutput& p : g_pending) {
    if (p.active) ::unlink(p.path);
  }
}

// A free entry holding path, or -1 with errno set.
int RegisterPending(const std::string& path) {
  if (path.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  for (int i = 0; i < kMaxPendingOutputs; ++i) {
    if (g_pending[i].active) continue;
    std::memcpy(g_pending[i].path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_pending[i].active = 1;
    if (!g_hook_added) {
      g_hook_added = true;
      AddExitHook(RemovePendingOutputs);
    }
    return i;
  }
  errno = EMFILE;  // as many outputs open as there are entries
  return -1;
}

void UnregisterPending(int slot) {
  if (slot >= 0 && slot < kMaxPendingOutputs) g_pending[slot].active = 0;
}

std::string DirectoryPart(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a name finally stands for: symbolic links are followed (a
// dangling one names the file it would point to), so the link itself stays.
int ResolveLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::string link(PATH_MAX, '\0');
    ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    link.resize(static_cast<std::size_t>(n));
    target = (!link.empty() && link[0] == '/') ? link : DirectoryPart(target) + link;
  }
  return ELOOP;
}

void Reset(OutputFile& out) {
  out.fd = -1;
  out.target_path.clear();
  out.temp_path.clear();
  out.pending_slot = -1;
}

// Removes the temporary file after a failure; the code is passed through.
int Discard(OutputFile& out, int code) {
  if (out.fd >= 0) ::close(out.fd);
  if (!out.temp_path.empty()) ::unlink(out.temp_path.c_str());
  UnregisterPending(out.pending_slot);
  Reset(out);
  return code;
}

}  // namespace

int HostCreateOutput(std::string_view dos_name, OutputFile& out) {
  Reset(out);
  std::string host = HostPath(dos_name);
  std::string target;
  if (int err = ResolveLinks(host, target)) return DosErrorFor(err, FileOp::kCreate, host);

  std::string dir = DirectoryPart(target);
  std::string base = target.substr(dir.size());
  struct stat st;
  bool replacing = ::stat(target.c_str(), &st) == 0;
  if (replacing || base.empty()) {
    if (!replacing || S_ISDIR(st.st_mode)) return DosErrorFor(EISDIR, FileOp::kCreate, target);
    // A read-only or immutable file, or one on a read-only mount, is
    // refused before anything is written, as DOS refuses it.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
      return DosErrorFor(errno, FileOp::kCreate, target);
  }

  // A device or pipe (/dev/null as a bulletin that nobody wants) is written
  // where it is: replacing it by a plain file would break the system.
  if (replacing && !S_ISREG(st.st_mode)) {
    int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return DosErrorFor(errno, FileOp::kCreate, target);
    out.fd = fd;
    out.target_path = target;
    return 0;
  }

  // Hidden, beside the target, and unlike any name the BBS looks for.
  if (base.size() > 200) base.resize(200);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = dir + "." + base + ".zarn" + std::to_string(::getpid()) + "-" +
                       std::to_string(++counter) + ".tmp";
    // Registered before it exists, so no moment passes in which a signal
    // could leave it behind.
    int slot = RegisterPending(temp);
    if (slot < 0) return DosErrorFor(errno, FileOp::kCreate, temp);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      int err = errno;
      UnregisterPending(slot);
      if (err == EEXIST) continue;
      return DosErrorFor(err, FileOp::kCreate, temp);
    }
    if (replacing) {
      // The new file keeps the old one's owner, where allowed, and its
      // permission bits (set-id bits are never carried over).
      if (st.st_uid != ::geteuid() || st.st_gid != ::getegid())
        (void)::fchown(fd, st.st_uid, st.st_gid);
      (void)::fchmod(fd, st.st_mode & 0777);
    }
    out.fd = fd;
    out.target_path = target;
    out.temp_path = temp;
    out.pending_slot = slot;
    return 0;
  }
  return DosErrorFor(EEXIST, FileOp::kCreate, target);
}

int HostWriteOutput(OutputFile& out, const void* data, std::size_t count) {
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(out.fd, bytes + done, count - done);
    if (n < 0) {
      // A write that waited and was cut short by a Ctrl-Break is not
      // started again: the break ends the run.
      int err = errno;
      if (err == EINTR) {
        TakePendingBreak();
        continue;
      }
      return DosErrorFor(err, FileOp::kWrite, out.temp_path);
    }
    if (n == 0) return DosErrorFor(ENOSPC, FileOp::kWrite, out.temp_path);
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int HostCommitOutput(OutputFile& out) {
  // Nothing is put in place once a Ctrl-Break has come; the exit hooks
  // remove the temporary file.
  TakePendingBreak();
  if (out.fd < 0) return DosErrorFor(EBADF, FileOp::kClose, out.target_path);
  if (out.temp_path.empty()) {  // a device, written in place
    int code = 0;
    if (::close(out.fd) != 0 && errno != EINTR)
      code = DosErrorFor(errno, FileOp::kClose, out.target_path);
    Reset(out);
    return code;
  }
  // The data reaches the disk before the name does, so a crash after the
  // rename cannot leave an empty file in place of the old one.
  if (::fdatasync(out.fd) != 0 && errno != EINVAL && errno != EROFS)
    return Discard(out, DosErrorFor(errno, FileOp::kWrite, out.temp_path));
  int fd = out.fd;
  out.fd = -1;
  if (::close(fd) != 0 && errno != EINTR)
    return Discard(out, DosErrorFor(errno, FileOp::kClose, out.temp_path));
  if (::rename(out.temp_path.c_str(), out.target_path.c_str()) != 0)
    return Discard(out, DosErrorFor(errno, FileOp::kClose, out.target_path));
  UnregisterPending(out.pending_slot);
  Reset(out);
  return 0;
}

void AbandonOutput(OutputFile& out) { Discard(out, 0); }
