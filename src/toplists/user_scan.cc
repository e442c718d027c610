#include "toplists/user_scan.h"

#include <cstdint>
#include <span>

#include "bbsdata/exclusion_list.h"
#include "bbsdata/user_file.h"
#include "process/ctrl_break.h"
#include "files/dos_error.h"
#include "files/file_failure.h"
#include "files/run_error.h"
#include "toplists/scan_ranking.h"
#include "toplists/scan_threads.h"

// The scan is one reading in file order on the main thread, the reference
// for every result; the helper threads (scan_threads.cc) only take over
// the rest of the file once nothing but reads can fail any more.  On this
// thread every buffer is read with NextUsers, so a failure, a cut record
// and a break end the run there, as in any plain reading.
namespace {

bool AnyUnflagged(std::span<const UserRec> batch) {
  for (const UserRec& user : batch)
    if (!(UserFlags(user) & kUserFlagUnlisted)) return true;
  return false;
}

// How the threads' part ended, acted on as a failure of the same read on
// this thread would be: the file named for the fatal exit's message.
void EndAsThreadsSay(const ScanEnd& end, const UserFile& users) {
  switch (end.what) {
    case ScanEnd::kFatal:
      if (end.code == kDosDamagedRecord)
        RunError(DamagedRecord(users.file.dos_name, end.record_start), FileStep::kUsersRead);
      RunError(FailedCall("read", users.file.dos_name, end.code), FileStep::kUsersRead);
    case ScanEnd::kBreak:
      TakePendingBreak();
      break;
    default:
      break;
  }
}

// In file order on this thread until EXCLUDE.DAT has been read (the last
// step of the scan but the reads that may fail), and for as long as every
// buffer came back full, so that the next one starts where the threads
// expect it.  While the first buffer reads EXCLUDE.DAT, the helpers read
// the next ones.  A USERS.DAT that cannot be read at offsets (a terminal)
// is read here alone, to its end.
void RankInOrder(KindSet kinds, UserFile& users, ExclusionList& exclusions, Ranking& scan) {
  const Ranker rank = RankerFor(kinds);
  ScanThreads threads(users, exclusions, kinds, scan);
  std::uint64_t full_buffers = 0;
  const bool at_offsets = ReadsAtOffsets(users.file);
  bool all_full = at_offsets;
  for (;;) {
    if (exclusions.loaded && all_full) {
      EndAsThreadsSay(threads.RankFrom(full_buffers), users);
      break;
    }
    const std::span<const UserRec> batch = NextUsers(users);
    if (batch.empty()) break;
    if (batch.size() == kUserBufferRecords) {
      if (full_buffers == 0 && at_offsets && AnyUnflagged(batch)) threads.ReadAhead(1);
      ++full_buffers;
    } else {
      all_full = false;
    }
    rank(batch, exclusions, scan);
  }
  threads.Stop();
}

}  // namespace

void ScanUsers(KindSet kinds, const SystemRec& system, ListTables& tables) {
  UserFile users;
  OpenUserFile(system.DataPath(), users);
  Ranking scan;
  StartRanking(scan);
  ExclusionList exclusions;
  RankInOrder(kinds, users, exclusions, scan);
  // A break that came while this thread read alone is taken here, before
  // any bulletin is written, as the threads' part takes it.
  TakePendingBreak();
  CloseUserFile(users);
  tables = scan.tables;
  // Only a scan that went through to the end can tell which lines of
  // EXCLUDE.DAT matched nobody.
  NoteUnmatchedExclusions(exclusions);
}
