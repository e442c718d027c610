// A scoped temporary directory for tests, removed with everything in it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(std::string_view name) const;
  // Writes bytes to path()/name, creating parent folders.
  void Write(std::string_view name, std::string_view bytes) const;
  // Reads path()/name whole; an empty string when it is missing.
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;

 private:
  std::string path_;
};

// Makes the current directory dir for the life of the object.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& dir);
  ~ScopedChdir();
  ScopedChdir(const ScopedChdir&) = delete;
  ScopedChdir& operator=(const ScopedChdir&) = delete;

 private:
  std::string old_;
};

// The names in a folder (files and folders, hidden ones too), sorted, so
// a stray temporary file shows.  Empty when the folder cannot be read.
std::vector<std::string> DirectoryEntries(const std::string& dir);

// True when the test runs as root (needed for chattr, setpriv and mounts).
bool RunningAsRoot();
// Runs a shell command; its exit status.
int Shell(const std::string& command);
// text as one word of a POSIX shell command: in single quotes, each quote
// in it written '\''.
std::string ShellQuoted(std::string_view text);

// chattr +i (even root may not write the file); false when it cannot be
// set (not root, or a file system without the flag).
bool MakeImmutable(const std::string& path);
void ClearImmutable(const std::string& path);
