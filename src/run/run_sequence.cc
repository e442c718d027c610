#include "run/run_sequence.h"

#include <string>
#include <vector>

#include "base/text.h"
#include "bbsdata/system_rec.h"
#include "config/config_rec.h"
#include "config/config_screen.h"
#include "config/version.h"
#include "console/console.h"
#include "platform/dos_file.h"
#include "platform/file_failure.h"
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

// Which file failed and why, after the four error lines: "Unable to find"
// is also what a QUORVA.DAT that may not be read gets.
void WriteQuorvaReason(int code) {
  char reason[1200];
  if (FormatFileFailure(code, false, reason, sizeof reason) > 0) Line(reason);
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

// A parameter as the switches are compared: upper case, and "/" (as DOS
// users type switches) or "--" (as Linux users do) in front counting as
// "-".  "--HELP" and "--VERSION" keep their own spelling.
std::string SwitchText(const std::string& param) {
  std::string upper = UpStr(param);
  if (upper.starts_with("--")) {
    if (upper != "--HELP" && upper != "--VERSION") upper.erase(0, 1);
  } else if (!upper.empty() && upper[0] == '/') {
    upper[0] = '-';
  }
  return upper;
}

bool IsListSwitch(const std::string& upper) {
  for (const ListSwitch& sw : kListSwitches)
    if (upper == sw.text) return true;
  return false;
}

bool IsHelpSwitch(const std::string& upper) {
  return upper == "-?" || upper == "-H" || upper == "--HELP";
}

constexpr char kVersionSwitch[] = "--VERSION";

}  // namespace

int RunZarnTop(int argc, char** argv) {
  StartConsole();
  bool all_flag = false;
  ConsoleAttr = 7;
  WriteBanner();

  const std::vector<std::string> params = SplitParameters(CommandTail(argc, argv));
  std::vector<std::string> switches;
  for (const std::string& param : params) switches.push_back(SwitchText(param));

  // Help and version are answered before ZARN_TOP.CFG is looked for, so
  // asking a first run for help creates nothing; "-CONFIG" still wins.
  bool config_asked = false;
  for (const std::string& sw : switches) config_asked |= sw == "-CONFIG";
  if (!config_asked) {
    for (const std::string& sw : switches) {
      if (IsHelpSwitch(sw)) {
        WriteUsage();
        return 0;
      }
      if (sw == kVersionSwitch) return 0;
    }
  }

  if (!LoadConfig(g_config)) {
    // First run: the command line is not looked at.  Without a terminal
    // (a scheduled run in the wrong folder) the log says where it was.
    if (!ConsoleIsTerminal()) {
      WriteText("No ZARN_TOP.CFG found in ");
      WriteText(CurrentDirectory());
      Line(".");
    }
    DefaultConfig(g_config);
    ConfigScreen(g_config);
    ConsoleAttr = 7;
    ClearScreen();
    Line("ZARN_TOP.CFG created.  Re-run ZARN_TOP to generate files.");
    return 0;
  }

  if (params.empty()) {
    WriteUsage();
    return 0;
  }

  // "-CONFIG" wins wherever it stands; "-ALL" counts wherever it stands.
  for (const std::string& sw : switches) {
    if (sw == "-CONFIG") {
      ConfigScreen(g_config);
      return 0;
    }
    if (sw == "-ALL") all_flag = true;
  }

  // A mistyped switch in a batch file or cron job must not pass for
  // success: it is named, the lists asked for are still built, and the
  // run ends with 1.
  bool unknown = false;
  bool list_asked = all_flag;
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (IsListSwitch(switches[i])) {
      list_asked = true;
    } else if (switches[i] != "-ALL") {
      WriteText("Unknown switch \"");
      WriteText(params[i]);
      Line("\" ignored.");
      unknown = true;
    }
  }
  if (!list_asked) {
    WriteLine();
    WriteUsage();
    return 1;
  }

  if (int code = ReadSystemRec(g_config.SysPath.Str(), g_system)) {
    WriteQuorvaError();
    WriteQuorvaReason(code);
    // The failed open's DOS error number, so a batch file can tell.
    return code;
  }

  // The lists in the order the parameters ask for them; one scan of
  // USERS.DAT serves them all.
  std::vector<StatKind> lists;
  for (const std::string& sw : switches) {
    for (const ListSwitch& lsw : kListSwitches)
      if (all_flag || sw == lsw.text) lists.push_back(lsw.kind);
  }
  GenerateLists(lists, g_config, g_system, g_tables);
  return unknown ? 1 : 0;
}
