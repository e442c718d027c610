// The four Top 10 lists: what differs between them, and the making of
// the lists a run asks for (one user scan, then the bulletins).
#pragma once

#include <span>
#include <string_view>

#include "bbsdata/system_rec.h"
#include "config/config_rec.h"
#include "toplists/stat_kind.h"

// The list's name as its progress line gives it: "Top 10 Callers".
std::string_view ListTitle(StatKind kind);

// The list's bulletin base name as the configuration holds it (field A to
// D of the configuration screen), without extension.
std::string_view OutputBase(StatKind kind, const ConfigRec& config);

// The lists in the order the run asks for them, a kind maybe more than
// once: the first list's progress line, then one scan of USERS.DAT (and one
// reading of EXCLUDE.DAT for it) that fills the table of every kind asked for,
// then for each list in turn its progress line (the first one's is out
// already) and its .ASC and .ANS bulletins; then the run's notes go to
// standard error (process/run_notes.h).  No list, no scan.
void GenerateLists(std::span<const StatKind> lists, const ConfigRec& config,
                   const SystemRec& system, ListTables& tables);
