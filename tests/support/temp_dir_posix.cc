// Test directories on POSIX hosts: mkdtemp, and root for chattr.
#include "support/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "zarn_test_XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Undo chattr +i left by a failed test so the folder can go.
  if (RunningAsRoot())
    Shell("chattr -R -i " + ShellQuoted(path_) + " >/dev/null 2>&1");
  fs::remove_all(path_, ec);
}

bool RunningAsRoot() { return geteuid() == 0; }

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  if (status == -1) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

bool MakeImmutable(const std::string& path) {
  return RunningAsRoot() && Shell("chattr +i " + ShellQuoted(path) + " 2>/dev/null") == 0;
}

void ClearImmutable(const std::string& path) { Shell("chattr -i " + ShellQuoted(path) + " 2>/dev/null"); }
