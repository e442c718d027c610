// Prints which folders of src/ include which, and fails on any include
// between two folders that the table of allowed edges in the README's
// Layout does not list, on a folder the table has no row for, and on a
// table whose rows run in a circle.
//
//   folder_graph SRC_DIR TABLE_FILE   prints "run -> bbsdata config ..." a
//                                     line a folder; exit 1 and each
//                                     fault when there is one
//
// TABLE_FILE is a Markdown file (README.md) holding the table
//
//   | Folder | May include |
//   |---|---|
//   | `config` | `base` `process` `files` `console` |
//
// up to the first line that is not a table row.
#include <algorithm>
#include <cctype>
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

constexpr char kTableHeader[] = "| Folder | May include |";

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

// The names in one cell of a row: runs of letters, digits, "_" and "/"
// (the backticks and blanks around them are the Markdown's).
std::vector<std::string> CellNames(const std::string& cell) {
  std::vector<std::string> names;
  std::string name;
  for (char c : cell + ' ') {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '/') {
      name += c;
    } else if (!name.empty()) {
      names.push_back(name);
      name.clear();
    }
  }
  return names;
}

// The table's rows, folder to the folders it may include; false when the
// file holds no such table.
bool ReadAllowed(const fs::path& file, Graph& allowed) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line) && line.rfind(kTableHeader, 0) != 0) {
  }
  if (!in) return false;
  std::getline(in, line);  // the |---|---| line
  while (std::getline(in, line) && line.rfind("|", 0) == 0) {
    std::vector<std::string> cells;
    for (std::size_t at = 1, bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1)
      cells.push_back(line.substr(at, bar - at));
    if (cells.size() < 2) continue;
    const std::vector<std::string> folder = CellNames(cells[0]);
    if (folder.size() != 1) continue;
    std::set<std::string>& row = allowed[folder[0]];
    for (const std::string& to : CellNames(cells[1])) row.insert(to);
  }
  return true;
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
    auto edges = graph.find(node);
    if (edges != graph.end()) {
      for (const std::string& next : edges->second) {
        if (state[next] == 1) {
          cycle.assign(std::find(path.begin(), path.end(), next), path.end());
          cycle.push_back(next);
          return true;
        }
        if (state[next] == 0 && self(self, next)) return true;
      }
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

// Each fault as a line: an edge the table does not allow, a folder it has
// no row for, a circle among its rows.
std::vector<std::string> Faults(const Graph& graph, const Graph& allowed) {
  std::vector<std::string> faults;
  for (const auto& [from, to] : graph) {
    auto row = allowed.find(from);
    if (row == allowed.end()) {
      faults.push_back("no row in the table for folder " + from);
      continue;
    }
    for (const std::string& t : to)
      if (!row->second.count(t)) faults.push_back("not allowed: " + from + " -> " + t);
  }
  const std::vector<std::string> cycle = FindCycle(allowed);
  if (!cycle.empty()) {
    std::string line = "the table's rows run in a circle:";
    for (std::size_t i = 0; i < cycle.size(); ++i) line += (i ? " -> " : " ") + cycle[i];
    faults.push_back(line);
  }
  return faults;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || !fs::is_directory(argv[1])) {
    std::cerr << "usage: folder_graph SRC_DIR TABLE_FILE\n";
    return 2;
  }
  Graph allowed;
  if (!ReadAllowed(argv[2], allowed)) {
    std::cerr << "folder_graph: no \"" << kTableHeader << "\" table in " << argv[2] << "\n";
    return 2;
  }
  const Graph graph = ReadGraph(argv[1]);
  for (const auto& [from, to] : graph) {
    std::cout << from << " ->";
    for (const std::string& t : to) std::cout << ' ' << t;
    std::cout << '\n';
  }
  const std::vector<std::string> faults = Faults(graph, allowed);
  for (const std::string& fault : faults) std::cout << fault << '\n';
  return faults.empty() ? 0 : 1;
}
