// The ranking of USERS.DAT's records into the tables of a scan: a run of
// records in file order into tables of its own, and such tables merged
// into the scan's after every earlier run's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "bbsdata/exclusion_list.h"
#include "bbsdata/user_file.h"
#include "toplists/stat_kind.h"

inline constexpr std::size_t kRankedKinds = 4;

// Tables that records are ranked into, with "<Not Available>" places at the
// start.  taken tells how many places hold users; a value below floor is
// not offered to a place (it could not reach the scan's ten places).
struct Ranking {
  ListTables tables;
  std::uint32_t taken[kRankedKinds];
  std::int32_t floor[kRankedKinds];
};

// Totals 0, every place "<Not Available>", floors 0.
void StartRanking(Ranking& ranking);

// Ranks records in file order into a Ranking: a flagged record counts
// nowhere, an excluded one counts nowhere, every other one adds to the
// Total of each kind ranked and is offered to its table.  The first record
// not flagged reads EXCLUDE.DAT if it has not been read.
using Ranker = void (*)(std::span<const UserRec> records, ExclusionList& exclusions,
                        Ranking& ranking);

// The ranker for the kinds of a scan.
Ranker RankerFor(KindSet kinds);

// later's tables go into the scan's, after every run of records merged
// before: later's users stand behind all of those in the file.
void MergeRanking(KindSet kinds, const Ranking& later, Ranking& scan);

// Floors for a run of records ranked next: the scan's place 10 of each kind.
void TakeFloors(const Ranking& scan, std::int32_t (&floor)[kRankedKinds]);
