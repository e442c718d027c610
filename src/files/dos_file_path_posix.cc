// DOS file names to host paths: separators, the drive folder and the
// case-blind lookup that DOS names expect, and the walk that opens them.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <utility>
#include <vector>

#include "base/fixed_text.h"
#include "base/text.h"
#include "files/dos_file.h"
#include "files/dos_file_walk_posix.h"
#include "files/file_failure.h"
#include "files/posix_handle.h"

namespace {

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
    if (!SameIgnoringCase(entry, name)) continue;
    if (best.empty() || entry < best) best.assign(entry);
  }
  ::closedir(d);
  return best;
}

std::string FindCaseBlind(const std::string& dir, std::string_view name) {
  return BestCaseBlindMatch(::opendir(dir.empty() ? "." : dir.c_str()), name);
}

std::string FindCaseBlindAt(int dir_fd, std::string_view name) {
  OwnedFd fd(::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.IsOpen()) return {};
  DIR* d = ::fdopendir(fd.Get());
  if (d != nullptr) fd.Release();  // the DIR closes it now
  return BestCaseBlindMatch(d, name);
}

// The pieces of a path in "/" form between its separators, empty ones
// included: "/a//b/" is "", "a", "", "b", "".  "" is one empty piece.
std::vector<std::string_view> SplitAtSlashes(std::string_view path) {
  std::vector<std::string_view> pieces;
  std::size_t pos = 0;
  for (std::size_t slash; (slash = path.find('/', pos)) != std::string_view::npos; pos = slash + 1) {
    pieces.push_back(path.substr(pos, slash - pos));
  }
  pieces.push_back(path.substr(pos));
  return pieces;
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
  // rest cannot exist either and keep the case they were written in.  An
  // absolute path starts with an empty piece, so the result starts "/".
  std::vector<std::string_view> pieces = SplitAtSlashes(path);
  std::string result;
  bool looking = true;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string component(pieces[i]);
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
    if (i + 1 < pieces.size()) result += '/';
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
      KeepText(found->pw_name, text);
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
  std::vector<std::string_view> pieces = SplitAtSlashes(path);
  if (!path.empty() && (pieces.back().empty() || pieces.back() == ".")) {
    pending.push_back({".", false});
  }
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    if (it->empty() || *it == ".") continue;
    pending.push_back({std::string(*it), case_blind && *it != ".."});
  }
}

// A walk under way: the directory reached and its path, the components
// still to take (the next one at the back), and the links followed.
struct WalkState {
  OwnedFd dir;
  std::string dir_path;
  std::vector<Component> pending;
  LastLink last = LastLink::kFollow;
  int links = 0;
};

// Goes (back) to the root for an absolute path or link, or starts at the
// working directory.  0 or an errno.
int StartAt(WalkState& w, bool root) {
  w.dir.Reset();
  w.dir = OwnedFd(::open(root ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!w.dir.IsOpen()) return errno;
  w.dir_path = root ? "/" : "";
  return 0;
}

// Opens c in dir, a link as the link itself.  A component of the DOS name
// that is missing as written is looked up case-blind, and c then holds the
// name found.  Not open, with errno set, on failure.
OwnedFd OpenComponent(int dir, Component& c) {
  OwnedFd fd(::openat(dir, c.text.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.IsOpen() && errno == ENOENT && c.case_blind) {
    std::string match = FindCaseBlindAt(dir, c.text);
    if (!match.empty()) {
      c.text = match;
      fd = OwnedFd(::openat(dir, c.text.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    }
  }
  return fd;
}

// Follows the link open as link (status st), met as name in the walk's
// directory: its text becomes the next components.  The link checked is
// the link read: both go through the one descriptor, so it cannot be
// swapped in between.  0 or an errno.
int FollowLink(WalkState& w, OwnedFd link, const struct stat& st, const std::string& name) {
  if (!LinkOwnerAllowed(st.st_uid)) {
    NoteSymbolicLinkRefused(w.dir_path + name, st.st_uid);
    return EACCES;
  }
  if (++w.links > kMaxLinks) return ELOOP;
  char text[PATH_MAX];
  ssize_t n = ::readlinkat(link.Get(), "", text, sizeof text);
  if (n < 0) return errno;
  link.Reset();
  if (n == 0 || static_cast<std::size_t>(n) >= sizeof text) return ENOENT;
  std::string_view target(text, static_cast<std::size_t>(n));
  if (target[0] == '/') {
    if (int err = StartAt(w, true)) return err;
  }
  PushComponents(target, false, w.pending);
  return 0;
}

// Ends the walk at name in its directory: fd open on it (status st), or
// not open when it is missing.
void HandOver(WalkState& w, std::string name, OwnedFd fd, const struct stat& st,
              WalkedName& walked) {
  walked.dir_fd = w.dir.Release();
  walked.dir_path = std::move(w.dir_path);
  walked.name = std::move(name);
  walked.fd = fd.Release();
  walked.st = st;
}

// The last component, open as fd (status st, no link to follow).  A file
// the walk opens or creates through must pass the hard-link rule; one it
// keeps (to remove it) need not.  0 or an errno.
int TakeLast(WalkState& w, std::string name, OwnedFd fd, const struct stat& st,
             WalkedName& walked) {
  if (w.last == LastLink::kFollow) {
    struct stat folder;
    if (::fstat(w.dir.Get(), &folder) != 0) return errno;
    if (!HardLinksAllowed(st, folder)) {
      NoteHardLinkRefused(w.dir_path + name, st, folder.st_uid);
      return EACCES;
    }
  }
  HandOver(w, std::move(name), std::move(fd), st, walked);
  return 0;
}

// Takes the next component: into a folder on the way, through a link, or
// to the end.  Nothing while the walk goes on; once it ends, 0 (walked
// filled) or an errno.
std::optional<int> TakeComponent(WalkState& w, WalkedName& walked) {
  Component c = std::move(w.pending.back());
  w.pending.pop_back();
  bool is_last = w.pending.empty();
  OwnedFd fd = OpenComponent(w.dir.Get(), c);
  if (!fd.IsOpen()) {
    int err = errno;
    if (err == ENOENT && is_last) {
      HandOver(w, std::move(c.text), OwnedFd(), {}, walked);
      return 0;
    }
    // A folder on the way that is missing is a path not found.
    return err == ENOENT ? ENOTDIR : err;
  }
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0) return errno;
  if (S_ISLNK(st.st_mode) && (!is_last || w.last == LastLink::kFollow)) {
    if (int err = FollowLink(w, std::move(fd), st, c.text)) return err;
    return std::nullopt;
  }
  if (!is_last) {
    w.dir = std::move(fd);
    if (c.text != ".") w.dir_path += c.text + "/";
    return std::nullopt;
  }
  return TakeLast(w, std::move(c.text), std::move(fd), st, walked);
}

// The walk of a path in "/" form: its own components looked up case-blind
// when case_blind is set (a DOS name), each as written otherwise (a host
// path as given).
int WalkSlashPath(const std::string& path, bool case_blind, LastLink last, WalkedName& walked) {
  walked = WalkedName();
  ForgetLinkRefusal();
  if (path.empty()) return ENOENT;
  WalkState w;
  w.last = last;
  PushComponents(path, case_blind, w.pending);
  if (int err = StartAt(w, path[0] == '/')) return err;
  while (!w.pending.empty()) {
    if (std::optional<int> end = TakeComponent(w, walked)) return *end;
  }
  return ENOENT;  // a name of no component at all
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
  OwnedFd fd(::openat(walked.dir_fd, walked.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  if (!fd.IsOpen()) {
    if (errno == ELOOP) errno = EACCES;
    return -1;
  }
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0 || st.st_dev != walked.st.st_dev || st.st_ino != walked.st.st_ino) {
    errno = EACCES;  // kept while fd closes
    return -1;
  }
  return fd.Release();
}

char HostSeparator() { return '/'; }
