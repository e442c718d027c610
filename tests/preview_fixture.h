// zarn_preview run in a test folder, its standard output and standard
// error captured (in the folder's .out and .err).
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

struct Preview {
  int status;
  std::string out, err;
};

inline std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A run that waits (on a FIFO, say) is ended after 20 s with status 124.
inline Preview RunPreview(const TempDir& dir, const std::vector<std::string>& args) {
  std::string command = "cd " + Quoted(dir.path()) + " && timeout 20 " + Quoted(ZARN_PREVIEW_BINARY);
  for (const std::string& a : args) command += " " + Quoted(a);
  command += " </dev/null >" + Quoted(dir.File(".out")) + " 2>" + Quoted(dir.File(".err"));
  Preview p{Shell(command), dir.Read(".out"), dir.Read(".err")};
  return p;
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
