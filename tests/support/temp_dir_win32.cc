// The test directories on Windows (the unit tests run there under wine).
#include "support/temp_dir.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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
  ss << in.rdbuf();
  return ss.str();
}

bool TempDir::Exists(std::string_view name) const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(File(name), ec));
}

ScopedChdir::ScopedChdir(const std::string& dir) {
  old_ = fs::current_path().string();
  fs::current_path(dir);
}

ScopedChdir::~ScopedChdir() {
  std::error_code ec;
  fs::current_path(old_, ec);
}

// Windows has no root whom permissions do not refuse.
bool RunningAsRoot() { return false; }

int Shell(const std::string& command) { return std::system(command.c_str()); }
