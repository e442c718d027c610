#include "render/site_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

namespace {

// A descriptor closed on every way out.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

struct Target {
  std::string folder;  // where the link lives, "." for the current one
  std::string name;    // the link's own name
  std::string prefix;  // ".NAME.site-": every name of ours beside it
};

bool SplitTarget(std::string path, Target& target, std::string& error) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::size_t slash = path.rfind('/');
  target.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  target.name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (target.name.empty() || target.name == "." || target.name == ".." || target.name == "/") {
    error = "the site's name " + path + " names no folder of its own";
    return false;
  }
  target.prefix = "." + target.name + ".site-";
  return true;
}

std::string Reason(const std::string& what, int err) { return what + ": " + std::strerror(err); }

std::string RandomPart() {
  std::random_device random;
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < 4; ++i) {
    unsigned v = random();
    for (int j = 0; j < 4; ++j, v >>= 4) text += kHex[v & 15];
  }
  return text;
}

std::string Stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &tm);
  return text;
}

// Removes name inside dir_fd: a folder with all it holds (links are
// removed, never followed), or a file or link.
bool RemoveTree(int dir_fd, const std::string& name) {
  struct stat st;
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(dir_fd, name.c_str(), 0) == 0 || errno == ENOENT;
  int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  std::vector<std::string> entries;
  while (dirent* entry = ::readdir(dir)) {
    std::string entry_name = entry->d_name;
    if (entry_name != "." && entry_name != "..") entries.push_back(entry_name);
  }
  bool ok = true;
  for (const std::string& entry : entries) ok &= RemoveTree(::dirfd(dir), entry);
  ::closedir(dir);
  return ok && ::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) == 0;
}

// The folder the target's link names when the link is ours: it names a
// folder beside it by our prefix and belongs to this user or to root.
// "" and no error when there is no target yet.
bool CurrentFolder(int parent, const Target& target, std::string& current, std::string& error) {
  current.clear();
  const std::string shown = target.folder + "/" + target.name;
  struct stat st;
  if (::fstatat(parent, target.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    error = Reason("cannot look at " + shown, errno);
    return false;
  }
  if (!S_ISLNK(st.st_mode)) {
    error = shown + " is a " + (S_ISDIR(st.st_mode) ? "folder" : "file") +
            " that zarn_site did not make; move it away or publish to another name";
    return false;
  }
  if (st.st_uid != ::geteuid() && st.st_uid != 0) {
    error = shown + " is a symbolic link of user " + std::to_string(st.st_uid) +
            ", neither this user nor root; not followed";
    return false;
  }
  char link[4096];
  ssize_t n = ::readlinkat(parent, target.name.c_str(), link, sizeof link - 1);
  if (n < 0) {
    error = Reason("cannot read the link " + shown, errno);
    return false;
  }
  current.assign(link, static_cast<std::size_t>(n));
  if (current.rfind(target.prefix, 0) != 0 || current.find('/') != std::string::npos) {
    error = shown + " is a symbolic link to " + current +
            ", not to a folder zarn_site made; move it away or publish to another name";
    current.clear();
    return false;
  }
  return true;
}

// Our names beside the target that no site uses: folders and links left
// by runs that were killed.  The lock says no other run is at work.
void RemoveLeftovers(int parent, const Target& target, const std::string& current) {
  Fd fd(::openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.fd < 0) return;
  DIR* dir = ::fdopendir(fd.fd);
  if (!dir) return;
  fd.fd = -1;  // the DIR owns it now
  std::vector<std::string> stale;
  const std::string lock = target.prefix + "lock";
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.rfind(target.prefix, 0) == 0 && name != lock && name != current) stale.push_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : stale) RemoveTree(parent, name);
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The new folder with every file, flushed to the disk.
bool WriteFolder(int parent, const std::string& shown_folder, const std::string& name,
                 std::span<const SiteFile> files, std::string& error) {
  if (::mkdirat(parent, name.c_str(), 0755) != 0) {
    error = Reason("cannot create the folder " + shown_folder, errno);
    return false;
  }
  Fd dir(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.fd < 0) {
    error = Reason("cannot open the folder " + shown_folder, errno);
    return false;
  }
  for (const SiteFile& file : files) {
    const std::string shown = shown_folder + "/" + file.name;
    Fd out(::openat(dir.fd, file.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.fd < 0 || !WriteAll(out.fd, file.bytes)) {
      error = Reason("cannot write " + shown, errno);
      return false;
    }
    int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) {
      error = Reason("cannot write " + shown, errno);
      return false;
    }
  }
  // Every file and the folder on the disk before the link turns to them:
  // one flush of the file system (one journal commit) instead of one a
  // file.
  if (::syncfs(dir.fd) != 0 || ::fsync(dir.fd) != 0) {
    error = Reason("cannot flush the folder " + shown_folder, errno);
    return false;
  }
  return true;
}

}  // namespace

bool PublishSite(const std::string& target_path, std::span<const SiteFile> files, std::string& error) {
  Target target;
  if (!SplitTarget(target_path, target, error)) return false;
  Fd parent(::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parent.fd < 0) {
    error = Reason("cannot open the folder " + target.folder, errno);
    return false;
  }
  // One run at a time per site: the lock file beside it is held until the
  // end of the run (and dies with the process when it is killed).
  const std::string lock_name = target.prefix + "lock";
  Fd lock(::openat(parent.fd, lock_name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (lock.fd < 0) {
    error = Reason("cannot create " + target.folder + "/" + lock_name, errno);
    return false;
  }
  if (::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? "another zarn_site is publishing " + target_path + " just now"
                                 : Reason("cannot lock " + target.folder + "/" + lock_name, errno);
    return false;
  }
  std::string current;
  if (!CurrentFolder(parent.fd, target, current, error)) return false;
  RemoveLeftovers(parent.fd, target, current);

  const std::string fresh = target.prefix + Stamp() + "-" + RandomPart();
  const std::string shown = target.folder + "/" + fresh;
  if (!WriteFolder(parent.fd, shown, fresh, files, error)) {
    RemoveTree(parent.fd, fresh);
    return false;
  }
  // The new link is made under a temporary name and renamed over the old
  // one: the one step at which the site changes.
  const std::string link = target.prefix + "link-" + RandomPart();
  if (::symlinkat(fresh.c_str(), parent.fd, link.c_str()) != 0) {
    error = Reason("cannot create the link " + target.folder + "/" + link, errno);
    RemoveTree(parent.fd, fresh);
    return false;
  }
  if (::renameat(parent.fd, link.c_str(), parent.fd, target.name.c_str()) != 0) {
    error = Reason("cannot put the link " + target_path + " in place", errno);
    ::unlinkat(parent.fd, link.c_str(), 0);
    RemoveTree(parent.fd, fresh);
    return false;
  }
  ::fsync(parent.fd);
  if (!current.empty()) RemoveTree(parent.fd, current);
  return true;
}
