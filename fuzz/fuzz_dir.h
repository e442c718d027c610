// A scratch directory that every fuzz run of a target works in, made the
// current directory once and removed at exit, so the readers' files
// (ZARN_TOP.CFG, EXCLUDE.DAT, templates, bulletins) never land anywhere else.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

inline const std::string& FuzzDir() {
  static const std::string dir = [] {
    char name[] = "/tmp/zarn_fuzz_XXXXXX";
    if (mkdtemp(name) == nullptr || chdir(name) != 0) {
      std::perror("zarn fuzz scratch directory");
      std::abort();
    }
    static std::string made;
    made = name;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
    return made;
  }();
  return dir;
}

// Writes bytes to name in the scratch directory (which must be current).
inline void WriteFuzzFile(const char* name, std::string_view bytes) {
  FILE* f = std::fopen(name, "wb");
  if (f == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
    std::abort();
  std::fclose(f);
}
