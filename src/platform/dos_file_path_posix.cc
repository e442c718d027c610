// DOS file names to host paths: separators, the drive folder and the
// case-blind lookup that DOS names expect.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/dos_file.h"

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

// The entry of dir whose name equals name but for ASCII case; the byte-wise
// smallest one when several do, so the choice does not hang on the order
// the directory lists them.  Empty when there is none.
std::string FindCaseBlind(const std::string& dir, std::string_view name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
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
