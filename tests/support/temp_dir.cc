// The host-neutral half of the test directories: names, files and the
// current directory through std::filesystem.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

std::string TempDir::File(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

void TempDir::Write(std::string_view name, std::string_view bytes) const {
  fs::path p = File(name);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(std::string_view name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream ss;
  // For a file that did not open this inserts nothing, which gives the empty string.
  ss << in.rdbuf();
  return ss.str();
}

bool TempDir::Exists(std::string_view name) const {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as existing.
  return fs::exists(fs::symlink_status(File(name), ec));
}

ScopedChdir::ScopedChdir(const std::string& dir) {
  // Saved before the change; if the change throws, the destructor does not run and the folder is
  // still the old one.
  old_ = fs::current_path().string();
  fs::current_path(dir);
}

ScopedChdir::~ScopedChdir() {
  std::error_code ec;
  // The error_code form, as a destructor must not throw.
  fs::current_path(old_, ec);
}

std::vector<std::string> DirectoryEntries(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // An error while stepping ends the loop, and the names read so far are kept.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  // A quote cannot be escaped inside single quotes, so it closes them, adds \' and opens them
  // again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
