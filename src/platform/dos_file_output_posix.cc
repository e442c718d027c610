// Written files on a POSIX host: the bytes go to a temporary file beside
// the target, which is renamed over it only when complete, so a failure
// part-way (full disk, run-time error, signal) leaves the old file whole.
// Every step goes through the descriptor of the target's folder that the
// walk reached, so the folder checked is the folder written.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/ctrl_break.h"
#include "platform/dos_file_host.h"
#include "platform/dos_file_walk_posix.h"
#include "platform/exit_hooks.h"

namespace {

// Temporary files that the exit hooks remove if the program ends before
// they are committed.  Fixed storage, so the hook only reads plain memory
// and calls unlinkat, which is safe in a signal handler.  Each entry owns
// the descriptor of the folder that holds the temporary file and its target.
struct PendingOutput {
  volatile std::sig_atomic_t active;
  int dir_fd;
  char temp_name[NAME_MAX + 1];
  char target_name[NAME_MAX + 1];
};
constexpr int kMaxPendingOutputs = 8;
PendingOutput g_pending[kMaxPendingOutputs] = {};
bool g_hook_added = false;

void RemovePendingOutputs() {
  for (PendingOutput& p : g_pending) {
    if (p.active) ::unlinkat(p.dir_fd, p.temp_name, 0);
  }
}

// A free entry holding the names (it takes over dir_fd), or -1 with errno
// set and dir_fd still the caller's.
int RegisterPending(int dir_fd, const std::string& temp_name, const std::string& target_name) {
  if (temp_name.size() > NAME_MAX || target_name.size() > NAME_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  for (int i = 0; i < kMaxPendingOutputs; ++i) {
    if (g_pending[i].active) continue;
    g_pending[i].dir_fd = dir_fd;
    std::memcpy(g_pending[i].temp_name, temp_name.c_str(), temp_name.size() + 1);
    std::memcpy(g_pending[i].target_name, target_name.c_str(), target_name.size() + 1);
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

// Frees the entry; its folder descriptor is closed unless the caller keeps it.
void UnregisterPending(int slot, bool close_dir = true) {
  if (slot < 0 || slot >= kMaxPendingOutputs || !g_pending[slot].active) return;
  g_pending[slot].active = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (close_dir) ::close(g_pending[slot].dir_fd);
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
  int slot = out.pending_slot;
  if (slot >= 0 && slot < kMaxPendingOutputs && g_pending[slot].active)
    ::unlinkat(g_pending[slot].dir_fd, g_pending[slot].temp_name, 0);
  UnregisterPending(slot);
  Reset(out);
  return code;
}

// Temporary names: hidden, beside the target, unlike any name the BBS
// looks for, and unpredictable, so that nobody can plant them ahead:
// ".NAME.zarn<pid>-<16 hex digits>.tmp".
constexpr std::size_t kTempBaseLimit = 200;
constexpr char kTempMark[] = ".zarn";
constexpr char kTempEnd[] = ".tmp";
constexpr std::size_t kRandomDigits = 16;

std::string TempBase(const std::string& target_name) {
  return target_name.size() > kTempBaseLimit ? target_name.substr(0, kTempBaseLimit) : target_name;
}

unsigned long long RandomBits() {
  unsigned long long bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits))
    return bits;
  // No entropy yet (early boot): the clock and a counter still differ
  // from run to run; the exclusive create refuses any name taken.
  static unsigned long long counter = 0;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  bits = static_cast<unsigned long long>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^
         static_cast<unsigned long long>(now.tv_sec) ^ (++counter << 32);
  return bits;
}

std::string TempName(const std::string& base) {
  char random[kRandomDigits + 1];
  std::snprintf(random, sizeof random, "%016llx", RandomBits());
  return "." + base + kTempMark + std::to_string(::getpid()) + "-" + random + kTempEnd;
}

bool AllOf(std::string_view text, const char* set) {
  return !text.empty() && text.find_first_not_of(set) == std::string_view::npos;
}

// The pid in a temporary name made for base by this program (the
// unpredictable form, or the counted form of earlier releases), or 0.
pid_t TempNamePid(std::string_view name, const std::string& base) {
  std::string head = "." + base + kTempMark;
  std::size_t end_size = sizeof kTempEnd - 1;
  if (name.size() <= head.size() + end_size || name.substr(0, head.size()) != head ||
      name.substr(name.size() - end_size) != kTempEnd)
    return 0;
  std::string_view middle = name.substr(head.size(), name.size() - head.size() - end_size);
  std::size_t dash = middle.find('-');
  if (dash == std::string_view::npos) return 0;
  std::string_view pid_text = middle.substr(0, dash);
  std::string_view tail = middle.substr(dash + 1);
  bool random_form = tail.size() == kRandomDigits && AllOf(tail, "0123456789abcdef");
  bool counted_form = tail.size() <= 10 && AllOf(tail, "0123456789") && tail[0] != '0';
  if (!random_form && !counted_form) return 0;
  if (pid_text.size() > 9 || !AllOf(pid_text, "0123456789") || pid_text[0] == '0') return 0;
  pid_t pid = 0;
  for (char c : pid_text) pid = pid * 10 + (c - '0');
  return pid;
}

// A run killed outright (SIGKILL, power loss) cannot remove its temporary
// file; the next run that replaces the same file does, once the process
// that made it is gone.  Only plain files of the running user are removed.
void RemoveStaleTemporaries(int dir_fd, const std::string& base) {
  int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return;
  }
  while (const dirent* e = ::readdir(d)) {
    pid_t pid = TempNamePid(e->d_name, base);
    if (pid <= 0 || pid == ::getpid()) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st;
    if (::fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    ::unlinkat(dir_fd, e->d_name, 0);
  }
  ::closedir(d);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A character device (/dev/null as a bulletin that nobody wants) is
// written where it is: replacing it by a plain file would break the system.
int OpenDeviceInPlace(WalkedName& walked, OutputFile& out) {
  int fd = ::openat(walked.dir_fd, walked.name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  int err = errno;
  struct stat st;
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !SameFile(st, walked.st))) {
    ::close(fd);
    fd = -1;
    err = EACCES;
  }
  std::string path = walked.dir_path + walked.name;
  CloseWalked(walked);
  if (fd < 0) return DosErrorFor(err == ELOOP ? EACCES : err, FileOp::kCreate, path);
  out.fd = fd;
  out.target_path = path;
  return 0;
}

}  // namespace

int HostCreateOutput(std::string_view dos_name, OutputFile& out) {
  Reset(out);
  // Links on the way and at the end obey the link rule; an allowed link at
  // the end stays a link (a dangling one names the file it would point to).
  WalkedName walked;
  if (int err = WalkDosName(dos_name, LastLink::kFollow, walked))
    return DosErrorFor(err, FileOp::kCreate, std::string());
  const std::string target = walked.dir_path + walked.name;
  bool replacing = walked.fd >= 0;
  struct stat st = walked.st;
  if (replacing) {
    if (S_ISCHR(st.st_mode)) return OpenDeviceInPlace(walked, out);
    // A folder, FIFO, socket or block device is never a bulletin.
    if (!S_ISREG(st.st_mode)) {
      CloseWalked(walked);
      return DosErrorFor(EACCES, FileOp::kCreate, target);
    }
    // A read-only or immutable file, or one on a read-only mount, is
    // refused before anything is written, as DOS refuses it.
    if (::faccessat(walked.dir_fd, walked.name.c_str(), W_OK, AT_EACCESS) != 0) {
      int err = errno;
      CloseWalked(walked);
      return DosErrorFor(err, FileOp::kCreate, target);
    }
    ::close(walked.fd);
    walked.fd = -1;
  }

  const std::string base = TempBase(walked.name);
  RemoveStaleTemporaries(walked.dir_fd, base);
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string temp = TempName(base);
    // Registered before it exists, so no moment passes in which a signal
    // could leave it behind.
    int slot = RegisterPending(walked.dir_fd, temp, walked.name);
    if (slot < 0) {
      int err = errno;
      CloseWalked(walked);
      return DosErrorFor(err, FileOp::kCreate, target);
    }
    int fd = ::openat(walked.dir_fd, temp.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      int err = errno;
      UnregisterPending(slot, false);
      if (err == EEXIST) continue;
      CloseWalked(walked);
      return DosErrorFor(err, FileOp::kCreate, walked.dir_path + temp);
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
    out.temp_path = walked.dir_path + temp;
    out.pending_slot = slot;
    walked.dir_fd = -1;  // the pending entry holds it now
    CloseWalked(walked);
    return 0;
  }
  CloseWalked(walked);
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
  const PendingOutput& p = g_pending[out.pending_slot];
  if (::renameat(p.dir_fd, p.temp_name, p.dir_fd, p.target_name) != 0)
    return Discard(out, DosErrorFor(errno, FileOp::kClose, out.target_path));
  UnregisterPending(out.pending_slot);
  Reset(out);
  return 0;
}

void AbandonOutput(OutputFile& out) { Discard(out, 0); }
