// The user scan's helper threads: the rest of USERS.DAT read at offsets
// and ranked by the main thread and up to two more, the tables merged in
// file order, so that the scan's tables are the ones a reading in file
// order on one thread gives.
#pragma once

#include <cstdint>
#include <memory>

#include "bbsdata/exclusion_list.h"
#include "bbsdata/user_file.h"
#include "files/dos_error.h"
#include "toplists/scan_ranking.h"
#include "toplists/stat_kind.h"

// How the threads' part of the scan ended: at the end of the file, on a
// failed read (code; for a cut record, code 100 and where it starts) or
// on a break.
struct ScanEnd {
  enum What : std::uint8_t { kMore, kEnd, kFatal, kBreak } what = kMore;
  DosError code = kDosOk;
  std::uint64_t record_start = 0;
};

struct ScanThreadsState;

class ScanThreads {
 public:
  // ReadAhead and RankFrom need users readable at offsets (ReadsAtOffsets).
  // The buffers of USERS.DAT are numbered from its start,
  // kUserBufferRecords records each.
  ScanThreads(UserFile& users, ExclusionList& exclusions, KindSet kinds, Ranking& scan);
  ~ScanThreads();  // stops the helpers and joins them
  ScanThreads(const ScanThreads&) = delete;
  ScanThreads& operator=(const ScanThreads&) = delete;

  // Lets the helpers read the buffers from first on while the main thread
  // still ranks the ones before (and reads EXCLUDE.DAT): none is ranked
  // before RankFrom.  users is not read in order after this (on Windows a
  // read at an offset moves the file position).
  void ReadAhead(std::uint64_t first);
  // Ranks the buffers from first on into scan, every earlier one ranked
  // and EXCLUDE.DAT read.  Nothing is acted on: the caller ends the run
  // as the end says.  The helpers are joined on return.
  ScanEnd RankFrom(std::uint64_t first);
  // Stops the helpers, if any are started, and joins them.
  void Stop();

 private:
  std::unique_ptr<ScanThreadsState> state_;
};
