#include "run/command_line.h"

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

std::vector<std::string> SplitParameters(std::string_view tail) {
  std::vector<std::string> params;
  std::size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && static_cast<unsigned char>(tail[i]) <= 32) ++i;
    std::size_t start = i;
    while (i < tail.size() && static_cast<unsigned char>(tail[i]) > 32) ++i;
    if (i > start) params.emplace_back(tail.substr(start, i - start));
  }
  return params;
}
