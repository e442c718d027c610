// DOS file names to host paths: separators, the drive folder and the
// case-blind lookup that DOS names expect, and the walk that opens them.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_file_walk_posix.h"
#include "platform/file_failure.h"

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of an open directory whose name equals name but for ASCII
// case; the byte-wise smallest one when several do, so the choice does not
// hang on the order the directory lists them.  Empty when there is none.
// The directory is closed.
std::string BestCaseBlindMatch(DIR* d, std::string_view name) {
  if (d == nullptr) return {};
  std::string best;
  while (const dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    if (!SameIgnoringAsciiCase(entry, name)) continue;
    if (best.empty() || entry < best) best.assign(entry);
  }
  ::closedir(d);
  return best;
}

std::string FindCaseBlind(const std::string& dir, std::string_view name) {
  return BestCaseBlindMatch(::opendir(dir.empty() ? "." : dir.c_str()), name);
}

std::string FindCaseBlindAt(int dir_fd, std::string_view name) {
  int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) ::close(fd);
  return BestCaseBlindMatch(d, name);
}

// "\" to "/", and "C:NAME" to "C:/NAME" so the drive is a component.
std::string SlashForm(std::string_view dos_name) {
  std::string path(dos_name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  bool drive = path.size() >= 2 && path[1] == ':' &&
               ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (drive && path.size() > 2 && path[2] != '/') path.insert(2, 1, '/');
  return path;
}

}  // namespace

std::string HostPath(std::string_view dos_name) {
  std::string path = SlashForm(dos_name);
  if (path.empty() || Exists(path)) return path;

  // Walk the components; once one is missing under every spelling, the
  // rest cannot exist either and keep the case they were written in.
  std::string result;
  std::size_t pos = 0;
  if (path[0] == '/') {
    result = "/";
    pos = 1;
  }
  bool looking = true;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string component = path.substr(pos, slash - pos);
    bool plain = !component.empty() && component != "." && component != "..";
    if (looking && plain && !Exists(result + component)) {
      std::string match = FindCaseBlind(result, component);
      if (match.empty()) {
        looking = false;
      } else {
        component = match;
      }
    }
    result += component;
    if (slash < path.size()) result += '/';
    pos = slash + 1;
  }
  return result;
}

namespace {

// A link is followed only when it belongs to the running user or to root.
bool LinkOwnerAllowed(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

// A file of several hard links may be another user's file linked into a
// folder by whoever may write that folder (where the system does not
// forbid it: fs.protected_hardlinks at 0).  It is taken only when it
// belongs to the owner of the folder, or when folder and file both belong
// to the running user or to root.  Folders always have several links.
bool HardLinksAllowed(const struct stat& st, const struct stat& folder) {
  if (S_ISDIR(st.st_mode) || st.st_nlink <= 1 || st.st_uid == folder.st_uid) return true;
  return LinkOwnerAllowed(st.st_uid) && LinkOwnerAllowed(folder.st_uid);
}

// The name the user database gives uid, or "" (the reason line then shows
// the number alone).
struct OwnerName {
  char text[256] = {};
  explicit OwnerName(uid_t uid) {
    passwd entry;
    passwd* found = nullptr;
    char buf[2048];
    if (::getpwuid_r(uid, &entry, buf, sizeof buf, &found) == 0 && found != nullptr) {
      std::strncpy(text, found->pw_name, sizeof text - 1);
    }
  }
};

void NoteSymbolicLinkRefused(const std::string& path, uid_t owner) {
  OwnerName name(owner);
  LinkRefusal r;
  r.host_path = path.c_str();
  r.owner = owner;
  r.owner_name = name.text;
  NoteLinkRefusal(r);
}

void NoteHardLinkRefused(const std::string& path, const struct stat& st, uid_t folder_owner) {
  OwnerName name(st.st_uid);
  OwnerName folder_name(folder_owner);
  LinkRefusal r;
  r.hard_link = true;
  r.host_path = path.c_str();
  r.owner = st.st_uid;
  r.owner_name = name.text;
  r.links = st.st_nlink;
  r.folder_owner = folder_owner;
  r.folder_owner_name = folder_name.text;
  NoteLinkRefusal(r);
}

// The kernel's own limit on links in one lookup.
constexpr int kMaxLinks = 40;

struct Component {
  std::string text;
  bool case_blind;  // a component of the DOS name; a link's text is exact
};

// Pushes the components of path so that the first one is taken next.
// Empty and "." components add nothing, but a path that ends in a
// separator (or ".") names its directory itself, so "." stays last there.
void PushComponents(std::string_view path, bool case_blind, std::vector<Component>& pending) {
  std::vector<Component> parts;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view piece = path.substr(pos, slash - pos);
    bool last = slash == path.size();
    if (!piece.empty() && piece != ".") {
      parts.push_back({std::string(piece), case_blind && piece != ".."});
    } else if (last && (pos > 0 || piece == ".")) {
      parts.push_back({".", false});
    }
    pos = slash + 1;
  }
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) pending.push_back(std::move(*it));
}

int CloseWith(int fd, int err) {
  if (fd >= 0) ::close(fd);
  return err;
}

}  // namespace

namespace {

// The walk of a path in "/" form: its own components looked up case-blind
// when case_blind is set (a DOS name), each as written otherwise (a host
// path as given).
int WalkSlashPath(const std::string& path, bool case_blind, LastLink last, WalkedName& walked) {
  walked = WalkedName();
  ForgetLinkRefusal();
  if (path.empty()) return ENOENT;
  std::vector<Component> pending;
  PushComponents(path, case_blind, pending);
  int dir = ::open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return errno;
  if (path[0] == '/') walked.dir_path = "/";
  int links = 0;
  while (!pending.empty()) {
    Component c = std::move(pending.back());
    pending.pop_back();
    bool is_last = pending.empty();
    int fd = ::openat(dir, c.text.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && c.case_blind) {
      std::string match = FindCaseBlindAt(dir, c.text);
      if (!match.empty()) {
        c.text = match;
        fd = ::openat(dir, c.text.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      }
    }
    if (fd < 0) {
      int err = errno;
      if (err == ENOENT && is_last) {
        walked.dir_fd = dir;
        walked.name = c.text;
        return 0;
      }
      // A folder on the way that is missing is a path not found.
      return CloseWith(dir, err == ENOENT ? ENOTDIR : err);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      int err = errno;
      ::close(fd);
      return CloseWith(dir, err);
    }
    if (S_ISLNK(st.st_mode) && (!is_last || last == LastLink::kFollow)) {
      // The link checked is the link read: both go through the one
      // descriptor, so it cannot be swapped in between.
      if (!LinkOwnerAllowed(st.st_uid)) {
        NoteSymbolicLinkRefused(walked.dir_path + c.text, st.st_uid);
        ::close(fd);
        return CloseWith(dir, EACCES);
      }
      if (++links > kMaxLinks) {
        ::close(fd);
        return CloseWith(dir, ELOOP);
      }
      char text[PATH_MAX];
      ssize_t n = ::readlinkat(fd, "", text, sizeof text);
      int err = errno;
      ::close(fd);
      if (n < 0) return CloseWith(dir, err);
      if (n == 0 || static_cast<std::size_t>(n) >= sizeof text) return CloseWith(dir, ENOENT);
      std::string_view target(text, static_cast<std::size_t>(n));
      if (target[0] == '/') {
        ::close(dir);
        dir = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return errno;
        walked.dir_path = "/";
      }
      PushComponents(target, false, pending);
      continue;
    }
    if (!is_last) {
      ::close(dir);
      dir = fd;
      if (c.text != ".") walked.dir_path += c.text + "/";
      continue;
    }
    if (last == LastLink::kFollow) {
      struct stat folder;
      if (::fstat(dir, &folder) != 0) {
        int err = errno;
        ::close(fd);
        return CloseWith(dir, err);
      }
      if (!HardLinksAllowed(st, folder)) {
        NoteHardLinkRefused(walked.dir_path + c.text, st, folder.st_uid);
        ::close(fd);
        return CloseWith(dir, EACCES);
      }
    }
    walked.dir_fd = dir;
    walked.name = c.text;
    walked.fd = fd;
    walked.st = st;
    return 0;
  }
  return CloseWith(dir, ENOENT);  // a name of no component at all
}

}  // namespace

int WalkDosName(std::string_view dos_name, LastLink last, WalkedName& walked) {
  return WalkSlashPath(SlashForm(dos_name), true, last, walked);
}

int WalkName(std::string_view name, NameForm form, LastLink last, WalkedName& walked) {
  if (form == NameForm::kDos) return WalkDosName(name, last, walked);
  return WalkSlashPath(std::string(name), false, last, walked);
}

void CloseWalked(WalkedName& walked) {
  if (walked.fd >= 0) ::close(walked.fd);
  if (walked.dir_fd >= 0) ::close(walked.dir_fd);
  walked = WalkedName();
}

int OpenWalked(const WalkedName& walked, int flags) {
  int fd = ::openat(walked.dir_fd, walked.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ELOOP) errno = EACCES;
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_dev != walked.st.st_dev || st.st_ino != walked.st.st_ino) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

char HostSeparator() { return '/'; }
