// Prints which folders of src/ include which, and fails when the arrows
// run in a circle: a folder may depend on another only if that one does
// not depend on it, however indirectly.
//
//   folder_graph SRC_DIR      prints "run -> bbsdata config ..." a line a
//                             folder; exit 1 and the cycle when there is one
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Graph = std::map<std::string, std::set<std::string>>;

// The folder an #include "folder/name.h" line names, or "" for any other.
std::string IncludedFolder(const std::string& line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line.compare(at, 8, "#include") != 0) return {};
  std::size_t open = line.find('"', at + 8);
  if (open == std::string::npos) return {};
  std::size_t slash = line.find('/', open + 1);
  std::size_t close = line.find('"', open + 1);
  if (slash == std::string::npos || close == std::string::npos || slash > close) return {};
  return line.substr(open + 1, slash - open - 1);
}

Graph ReadGraph(const fs::path& src) {
  Graph graph;
  for (const fs::directory_entry& folder : fs::directory_iterator(src)) {
    if (folder.is_directory()) graph[folder.path().filename().string()];
  }
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cc") continue;
    const std::string from = fs::relative(entry.path(), src).begin()->string();
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      const std::string to = IncludedFolder(line);
      // Only folders of src/ count: tests/support is the tests' own.
      if (!to.empty() && to != from && graph.count(to)) graph[from].insert(to);
    }
  }
  return graph;
}

// A cycle through the graph as the folders on it, first one repeated at
// the end; empty when there is none.
std::vector<std::string> FindCycle(const Graph& graph) {
  std::map<std::string, int> state;  // 0 new, 1 on the path, 2 done
  std::vector<std::string> path;
  std::vector<std::string> cycle;
  auto visit = [&](auto&& self, const std::string& node) -> bool {
    state[node] = 1;
    path.push_back(node);
    for (const std::string& next : graph.at(node)) {
      if (state[next] == 1) {
        cycle.assign(std::find(path.begin(), path.end(), next), path.end());
        cycle.push_back(next);
        return true;
      }
      if (state[next] == 0 && self(self, next)) return true;
    }
    path.pop_back();
    state[node] = 2;
    return false;
  };
  for (const auto& [node, edges] : graph) {
    if (state[node] == 0 && visit(visit, node)) return cycle;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !fs::is_directory(argv[1])) {
    std::cerr << "usage: folder_graph SRC_DIR\n";
    return 2;
  }
  const Graph graph = ReadGraph(argv[1]);
  for (const auto& [from, to] : graph) {
    std::cout << from << " ->";
    for (const std::string& t : to) std::cout << ' ' << t;
    std::cout << '\n';
  }
  const std::vector<std::string> cycle = FindCycle(graph);
  if (cycle.empty()) return 0;
  std::cout << "cycle:";
  for (std::size_t i = 0; i < cycle.size(); ++i) std::cout << (i ? " -> " : " ") << cycle[i];
  std::cout << '\n';
  return 1;
}
