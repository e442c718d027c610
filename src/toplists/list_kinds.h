// The four Top 10 lists: what differs between them, and the making of
// the lists a run asks for (one user scan, then the bulletins).
#pragma once

#include <cstdint>
#include <span>

#include "bbsdata/system_rec.h"
#include "config/config_rec.h"
#include "toplists/top_table.h"

enum class StatKind : std::uint8_t {
  Callers = 1,
  Posters = 2,
  Uploaders = 3,
  Downloaders = 4,
};

// A ranking table for each kind, of[kind - 1].
struct ListTables {
  TopTable of[4];
};

TopTable& TableOf(ListTables& tables, StatKind kind);

// The lists in the order the run asks for them, a kind maybe more than
// once: the first list's progress line, then one scan of USERS.DAT (and one
// reading of EXCLUDE.DAT) that fills the table of every kind asked for,
// then for each list in turn its progress line (the first one's is out
// already) and its .ASC and .ANS bulletins; then the run's notes go to
// standard error (platform/run_notes.h).  No list, no scan.
void GenerateLists(std::span<const StatKind> lists, const ConfigRec& config,
                   const SystemRec& system, ListTables& tables);
