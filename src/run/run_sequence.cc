#include "run/run_sequence.h"

#include <string>
#include <vector>

#include "bbsdata/system_rec.h"
#include "config/config_rec.h"
#include "config/config_screen.h"
#include "config/version.h"
#include "console/console.h"
#include "console/text.h"
#include "run/command_line.h"
#include "toplists/list_kinds.h"

namespace {

constexpr char kOwnership[] =
    "Copyright (C) 2026 The ZARN_TOP developers.  Free for every sysop.";
static_assert(sizeof kOwnership - 1 <= 79, "the notice must fit one row");

// The run's single instances, all zero at start.
ConfigRec g_config;
SystemRec g_system;
ListTables g_tables;

void Line(const char* text) {
  WriteText(text);
  WriteLine();
}

void WriteBanner() {
  WriteLine();
  WriteText("ZARN_TOP.EXE: Top 10 Generator for Quorva BBS.  Version ");
  WriteText(kVersion);
  WriteText(".");
  WriteLine();
  Line(kOwnership);
  WriteLine();
}

void WriteUsage() {
  Line("Usage: ZARN_TOP.EXE <Commands>");
  WriteLine();
  Line("The following commands are supported:");
  WriteLine();
  Line("-CONFIG      : Run in Configuration Mode");
  Line("-ALL         : Generate all available Top 10 files.");
  Line("-TOPCALL     : Generate Top Callers File");
  Line("-TOPPOST     : Generate Top Message Posters File");
  Line("-TOPUL       : Generate Top Uploaders File");
  Line("-TOPDL       : Generate Top Downloaders File");
}

void WriteQuorvaError() {
  Line("ERROR: Unable to find QUORVA.DAT.");
  WriteLine();
  Line("Make sure the path to QUORVA.DAT in the configuration is set");
  Line("correctly.  Run ZARN_TOP.EXE -CONFIG and check the settings.");
}

struct ListSwitch {
  const char* text;
  StatKind kind;
};

// The order in which one parameter asks for the lists.
constexpr ListSwitch kListSwitches[] = {
    {"-TOPCALL", StatKind::Callers},
    {"-TOPPOST", StatKind::Posters},
    {"-TOPUL", StatKind::Uploaders},
    {"-TOPDL", StatKind::Downloaders},
};

}  // namespace

int RunZarnTop(int argc, char** argv) {
  StartConsole();
  bool all_flag = false;
  ConsoleAttr = 7;
  WriteBanner();

  if (!LoadConfig(g_config)) {
    // First run: the command line is not looked at.
    DefaultConfig(g_config);
    ConfigScreen(g_config);
    ConsoleAttr = 7;
    ClearScreen();
    Line("ZARN_TOP.CFG created.  Re-run ZARN_TOP to generate files.");
    return 0;
  }

  const std::vector<std::string> params = SplitParameters(CommandTail(argc, argv));
  if (params.empty()) {
    WriteUsage();
    return 0;
  }

  // "-CONFIG" wins wherever it stands; "-ALL" counts wherever it stands.
  for (const std::string& param : params) {
    const std::string upper = UpStr(param);
    if (upper == "-CONFIG") {
      ConfigScreen(g_config);
      return 0;
    }
    if (upper == "-ALL") all_flag = true;
  }

  if (int code = ReadSystemRec(g_config.SysPath.Str(), g_system)) {
    WriteQuorvaError();
    // The failed open's DOS error number, so a batch file can tell.
    return code;
  }

  // The lists in the order the parameters ask for them; one scan of
  // USERS.DAT serves them all.
  std::vector<StatKind> lists;
  for (const std::string& param : params) {
    const std::string upper = UpStr(param);
    for (const ListSwitch& sw : kListSwitches)
      if (all_flag || upper == sw.text) lists.push_back(sw.kind);
  }
  GenerateLists(lists, g_config, g_system, g_tables);
  return 0;
}
