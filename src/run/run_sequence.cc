#include "run/run_sequence.h"

#include <ctime>
#include <string>
#include <vector>

#include "base/iso_time.h"
#include "bbsdata/system_rec.h"
#include "config/config_rec.h"
#include "config/config_screen.h"
#include "config/version.h"
#include "console/console.h"
#include "files/dos_file.h"
#include "files/file_failure.h"
#include "run/command_line.h"
#include "toplists/list_data_file.h"
#include "toplists/list_kinds.h"

namespace {

constexpr char kOwnership[] =
    "Copyright (C) 2026 The ZARN_TOP developers.  Free for every sysop.";
static_assert(sizeof kOwnership - 1 <= 79, "the notice must fit one row");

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
void WriteQuorvaReason(const FileFailure& failure) {
  char reason[4096];
  if (FormatFileFailure(failure, false, reason, sizeof reason) > 0) Line(reason);
}

// First run: the command line is not looked at.  Without a keyboard to
// type on (a scheduled run in the wrong folder) the log says where it was.
int CreateConfig(ConfigRec& config) {
  if (!ConsoleKeysFromTerminal()) {
    WriteText("No ZARN_TOP.CFG found in ");
    WriteText(CurrentDirectory());
    Line(".");
  }
  DefaultConfig(config);
  ConfigScreen(config);
  ConsoleAttr = 7;
  ClearScreen();
  Line("ZARN_TOP.CFG created.  Re-run ZARN_TOP to generate files.");
  return 0;
}

// A mistyped switch in a batch file or cron job must not pass for
// success: it is named, and the run ends with 1.
void WriteUnknown(const std::vector<std::string>& unknown) {
  for (const std::string& param : unknown) {
    WriteText("Unknown switch \"");
    WriteText(param);
    Line("\" ignored.");
  }
}

// Where the lists of a run are made: one scan of USERS.DAT for the
// bulletins of all of them, then their data files when asked for.
void MakeLists(const RunRequest& request, const ConfigRec& config, const SystemRec& system) {
  ListTables tables{};
  // The data carry the time the lists were ranked.
  const std::time_t ranked_at = std::time(nullptr);
  GenerateLists(request.lists, config, system, tables);
  if (request.list_data) WriteListData(request.lists, config, tables, IsoLocalTime(ranked_at));
}

// The unknown parameters named, then QUORVA.DAT read and the lists made.
int RunLists(const RunRequest& request, const ConfigRec& config) {
  WriteUnknown(request.unknown);
  if (request.lists.empty()) {
    WriteLine();
    WriteUsage();
    return 1;
  }
  SystemRec system{};
  FileFailure failure;
  if (const DosError code = ReadSystemRec(config.SysPath.Str(), system, failure)) {
    WriteQuorvaError();
    WriteQuorvaReason(failure);
    // The failed open's DOS error number, so a batch file can tell.
    return code;
  }
  MakeLists(request, config, system);
  return request.unknown.empty() ? 0 : 1;
}

}  // namespace

int RunZarnTop(int argc, char** argv) {
  StartConsole();
  ConsoleAttr = 7;
  WriteBanner();
  const RunRequest request =
      ParseCommandLine(SplitParameters(CommandTail(argc, argv)));

  // Help and version are shown before ZARN_TOP.CFG is looked for, so
  // asking a first run for help creates nothing.
  if (request.action == RunAction::Help) {
    WriteUsage();
    return 0;
  }
  if (request.action == RunAction::Version) return 0;

  // The run's one configuration record, zero until it is read.
  ConfigRec config{};
  if (!LoadConfig(config)) return CreateConfig(config);
  if (request.action == RunAction::NoParameters) {
    WriteUsage();
    return 0;
  }
  if (request.action == RunAction::Configure) {
    ConfigScreen(config);
    return 0;
  }
  return RunLists(request, config);
}
