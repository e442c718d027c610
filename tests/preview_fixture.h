// zarn_preview run in a test folder, its standard output and standard
// error captured (in the folder's .out and .err).
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

// A run that waits (on a FIFO, say) is ended after 20 s with status 124.
inline ProgramResult RunPreview(const TempDir& dir, const std::vector<std::string>& args) {
  return RunCaptured(dir, dir.path(), "timeout 20 " + ShellQuoted(ZARN_PREVIEW_BINARY), args);
}

// Every name in the folder and below, but the captured streams, so that a
// file written anywhere else, or a temporary file left, shows.
inline std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    std::string name = std::filesystem::relative(e.path(), root).string();
    if (name != ".out" && name != ".err") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}
