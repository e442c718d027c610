#include "run/command_line.h"

#include "base/text.h"

namespace {

enum class SwitchKind { Unknown, Help, Version, Config, All, List, ListData };

// One parameter as the run reads it.
struct Param {
  SwitchKind kind;
  StatKind list;  // for SwitchKind::List
};

struct ListSwitch {
  const char* text;
  StatKind kind;
};

// The list switches, in the order a pass of "-ALL" builds the lists.
constexpr ListSwitch kListSwitches[] = {
    {"-TOPCALL", StatKind::Callers},
    {"-TOPPOST", StatKind::Posters},
    {"-TOPUL", StatKind::Uploaders},
    {"-TOPDL", StatKind::Downloaders},
};

// "/" in front counts as "-", the way DOS users type switches.  Help and
// version are then matched as written ("--HELP" is help, "-HELP" and
// "--?" are not); the named switches may also start with "--".
Param ReadParam(const std::string& param) {
  const std::string upper = UpStr(param);
  std::string dos = upper;
  if (!dos.empty() && dos[0] == '/') dos[0] = '-';
  if (dos == "-?" || dos == "-H" || dos == "--HELP") return {SwitchKind::Help, {}};
  if (dos == "--VERSION") return {SwitchKind::Version, {}};

  const std::string_view name = upper.starts_with("--") ? std::string_view(upper).substr(1) : dos;
  for (const ListSwitch& sw : kListSwitches)
    if (name == sw.text) return {SwitchKind::List, sw.kind};
  if (name == "-CONFIG") return {SwitchKind::Config, {}};
  if (name == "-ALL") return {SwitchKind::All, {}};
  // Asks for TOP10.JSON and TOP10.CSV of the lists built; it builds no
  // list itself, not even with "-ALL".
  if (name == "-JSON") return {SwitchKind::ListData, {}};
  return {SwitchKind::Unknown, {}};
}

bool Has(std::span<const Param> read, SwitchKind kind) {
  for (const Param& p : read)
    if (p.kind == kind) return true;
  return false;
}

// "-CONFIG" wins wherever it stands, then the first of help or version.
RunAction ActionOf(std::span<const Param> read) {
  if (Has(read, SwitchKind::Config)) return RunAction::Configure;
  for (const Param& p : read) {
    if (p.kind == SwitchKind::Help) return RunAction::Help;
    if (p.kind == SwitchKind::Version) return RunAction::Version;
  }
  return read.empty() ? RunAction::NoParameters : RunAction::BuildLists;
}

// Without "-ALL" one list for each list switch, in parameter order.  With
// it every parameter but "-JSON", whatever it is, is a pass of all four
// lists: "-ALL -TOPCALL" builds each list twice.
std::vector<StatKind> ListsOf(std::span<const Param> read) {
  const bool all = Has(read, SwitchKind::All);
  std::vector<StatKind> lists;
  for (const Param& p : read) {
    if (!all) {
      if (p.kind == SwitchKind::List) lists.push_back(p.list);
    } else if (p.kind != SwitchKind::ListData) {
      for (const ListSwitch& sw : kListSwitches) lists.push_back(sw.kind);
    }
  }
  return lists;
}

}  // namespace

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

RunRequest ParseCommandLine(std::span<const std::string> params) {
  std::vector<Param> read;
  RunRequest request;
  for (const std::string& param : params) {
    read.push_back(ReadParam(param));
    if (read.back().kind == SwitchKind::Unknown) request.unknown.push_back(param);
  }
  request.action = ActionOf(read);
  request.lists = ListsOf(read);
  request.list_data = Has(read, SwitchKind::ListData);
  return request;
}
