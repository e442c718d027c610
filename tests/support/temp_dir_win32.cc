// The test directories on Windows (the unit tests run there under wine).
#include "support/temp_dir.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path dir = fs::temp_directory_path() /
                   ("zarn_test_" + std::to_string(GetCurrentProcessId()) + "_" +
                    std::to_string(++counter));
    std::error_code ec;
    if (fs::create_directory(dir, ec)) {
      // Forward slashes, as the tests join names with "/".
      path_ = dir.generic_string();
      return;
    }
  }
  throw std::runtime_error("no temporary directory");
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// Windows has no root whom permissions do not refuse, and no chattr.
bool RunningAsRoot() { return false; }
bool MakeImmutable(const std::string&) { return false; }
void ClearImmutable(const std::string&) {}

int Shell(const std::string& command) { return std::system(command.c_str()); }
