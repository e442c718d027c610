// The command tail, its parameters, and what they ask the run to do.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toplists/stat_kind.h"

// The host hands the arguments over already split; they are joined with
// single spaces into one command tail, as DOS would have it.
std::string CommandTail(int argc, char** argv);

// Parameters are the maximal runs of bytes above 32; quotation marks are
// ordinary characters.
std::vector<std::string> SplitParameters(std::string_view tail);

// What the run does, each carried out at its own point of the run: help and
// version before ZARN_TOP.CFG is looked for, the rest once it was read.
enum class RunAction {
  Help,          // the usage text, status 0
  Version,       // the banner alone, status 0
  NoParameters,  // the usage text, status 0
  Configure,     // the configuration screen
  BuildLists,    // the lists (none asked: the usage text and status 1)
};

struct RunRequest {
  RunAction action = RunAction::NoParameters;
  // The lists in the order they are built, a kind maybe more than once.
  std::vector<StatKind> lists;
  bool list_data = false;  // TOP10.JSON and TOP10.CSV of the lists built
  // The parameters that are no switch, as typed, in parameter order.
  std::vector<std::string> unknown;
};

// The whole command line read once.  A switch is matched case-blind and
// may start with "-", "/" or "--".  "-CONFIG" wins over everything, then
// the first of help or version; "-ALL" anywhere makes every parameter
// other than "-JSON" ask for all four lists, in their order.
RunRequest ParseCommandLine(std::span<const std::string> params);
