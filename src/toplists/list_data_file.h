// TOP10.JSON and TOP10.CSV: the lists a run built, written beside the
// bulletins for a web site or a BBS front-end (zarn_top -JSON).
#pragma once

#include <span>
#include <string_view>

#include "config/config_rec.h"
#include "toplists/list_kinds.h"

// Writes both files into the folder of the callers' bulletin name (a bare
// name: the current directory), from the tables the run's scan filled:
// each kind of lists once, in the order it was first built.  Both are
// written to temporary files and renamed over the old ones only when both
// are written whole, as the bulletins are; every failure is fatal and
// keeps the previous files.
void WriteListData(std::span<const StatKind> lists, const ConfigRec& config,
                   const ListTables& tables, std::string_view generated);
