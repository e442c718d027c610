#include "toplists/user_scan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "bbsdata/exclusion_list.h"
#include "bbsdata/user_file.h"
#include "platform/ctrl_break.h"
#include "platform/file_failure.h"
#include "platform/helper_thread.h"
#include "platform/run_error.h"
#include "toplists/top_table.h"

namespace {

constexpr std::size_t kKindCount = 4;
constexpr std::size_t kPlaces = 10;
constexpr std::size_t kChunkBytes = kUserBufferRecords * kUserRecSize;

// The field each kind ranks by, in kind order.
constexpr std::int32_t (*kRankedFields[kKindCount])(const UserRec&) = {
    UserCalls, UserPosts, UserUploads, UserDownloads};

// Total wraps around in signed 32 bits, without any report.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                   static_cast<std::uint32_t>(b));
}

// Tables that records are ranked into.  A buffer's own tables start with
// "<Not Available>" places like the run's; taken tells how many places
// hold users.  A value below floor cannot reach the run's ten places any
// more (place 10 of the run only ever rises), so it need not be offered.
struct Ranking {
  ListTables tables;
  std::uint32_t taken[kKindCount];
  std::int32_t floor[kKindCount];
};

void StartRanking(Ranking& r) {
  for (std::size_t k = 0; k < kKindCount; ++k) {
    r.tables.of[k].Total = 0;
    ResetTable(r.tables.of[k]);
    r.taken[k] = 0;
    r.floor[k] = 0;  // no place holds a count below 0
  }
}

inline void Offer(Ranking& r, std::size_t k, const UserRec& user, std::int32_t value) {
  TopTable& table = r.tables.of[k];
  table.Total = WrappingAdd(table.Total, value);
  // A value below place 10 is below all ten places: nothing changes.
  if (value >= table.places[kPlaces - 1].count && value >= r.floor[k]) {
    InsertTop(table, UserName(user), value);
    ++r.taken[k];
  }
}

template <KindSet kKinds, std::size_t... kIndex>
inline void OfferToLists(Ranking& r, const UserRec& user, std::index_sequence<kIndex...>) {
  ((kKinds >> kIndex & 1 ? Offer(r, kIndex, user, kRankedFields[kIndex](user)) : void()), ...);
}

// Records in file order: a flagged one counts nowhere and is not looked
// up; an excluded one counts nowhere; every other one adds its field to
// the Total of each kind in kKinds and is offered to that kind's table.
// The first question reads EXCLUDE.DAT.  One instance for each set of
// kinds, so the fields are read in line.
template <KindSet kKinds>
void RankUsers(std::span<const UserRec> batch, ExclusionList& exclusions, Ranking& r) {
  bool may_match[kUserBufferRecords];
  // Once EXCLUDE.DAT has been read, the whole buffer is sifted at once;
  // only the few records it cannot settle are asked about one by one.
  bool sifted = false;
  auto sift = [&] {
    sifted = !exclusions.texts.IsEmpty();
    if (sifted) MarkExclusionCandidates(exclusions, batch, may_match);
  };
  if (exclusions.loaded) sift();
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const UserRec& user = batch[i];
    if (UserFlags(user) & kUserFlagUnlisted) continue;
    if (!exclusions.loaded) {
      LoadExclusions(exclusions);
      sift();
    }
    if (sifted && may_match[i] && IsExcluded(exclusions, user)) continue;
    OfferToLists<kKinds>(r, user, std::make_index_sequence<kKindCount>());
  }
}

using Ranker = void (*)(std::span<const UserRec>, ExclusionList&, Ranking&);

template <std::size_t... kSet>
constexpr auto MakeRankers(std::index_sequence<kSet...>) {
  return std::array<Ranker, sizeof...(kSet)>{RankUsers<static_cast<KindSet>(kSet)>...};
}
// The ranker for each set of kinds, by its bits.
constexpr auto kRankers = MakeRankers(std::make_index_sequence<1u << kKindCount>());

// A buffer's tables go into the run's, after every earlier buffer's: its
// users stand after all of those in the file, so among equal counts they
// go higher, and among themselves the order of their own table holds.
void Merge(KindSet kinds, const Ranking& buffer, Ranking& run) {
  for (std::size_t k = 0; k < kKindCount; ++k) {
    if (!(kinds >> k & 1)) continue;
    const TopTable& from = buffer.tables.of[k];
    TopTable& to = run.tables.of[k];
    to.Total = WrappingAdd(to.Total, from.Total);
    const std::size_t users = std::min<std::size_t>(buffer.taken[k], kPlaces);
    for (std::size_t i = users; i-- > 0;)
      InsertTop(to, from.places[i].name.View(), from.places[i].count);
  }
}

// How a buffer read side by side ended the scan, if it did.
struct BufferEnd {
  enum What : std::uint8_t { kMore, kEnd, kFatal, kBreak } what = kMore;
  int code = 0;
  std::uint64_t record_start = 0;  // of a cut record (code 100)
};

// The scan on several threads.  Buffer n covers bytes n * kChunkBytes up to
// (n + 1) * kChunkBytes of USERS.DAT; each thread takes the next buffer
// not taken, reads and ranks it, and hands its tables in; the tables are
// merged strictly in buffer order, and the first buffer that ends the
// scan (short, cut, failed, or met by a break) decides how it ends.  No
// failure is acted on before the merge reaches it, and then only by the
// main thread, so a failure further on never overtakes one of the steps
// before it.
struct SideBySide {
  static constexpr std::size_t kSlots = 4;  // tables handed in, not yet merged

  UserFile* users = nullptr;
  ExclusionList* exclusions = nullptr;  // only looked at, once go is set
  KindSet kinds = 0;
  Ranker rank = nullptr;
  Ranking* run = nullptr;

  std::atomic<std::uint64_t> next_buffer{0};
  std::mutex mutex;
  std::condition_variable changed;
  // Set once EXCLUDE.DAT has been read and the buffers before first_shared
  // have been ranked on the main thread: until then a helper may read its
  // first buffer, but not rank it.
  bool go = false;
  std::uint64_t merged = 0;  // buffers merged into the run's tables
  bool finished = false;
  BufferEnd end;
  struct Slot {
    bool ready = false;
    Ranking ranking;
    BufferEnd end;
  } slots[kSlots];
};

std::int32_t PlaceTenCount(const Ranking& run, std::size_t k) {
  return run.tables.of[k].places[kPlaces - 1].count;
}

void ReadSideBySide(SideBySide& s, UserRec* buffer) {
  Ranking own;
  std::int32_t floor[kKindCount] = {};
  bool started = false;
  for (;;) {
    const std::uint64_t n = s.next_buffer.fetch_add(1, std::memory_order_relaxed);
    BufferEnd end;
    std::size_t got = 0;
    if (BreakPending()) {
      end.what = BufferEnd::kBreak;
    } else if (int code = ReadFileAt(s.users->file, n * kChunkBytes, buffer, kChunkBytes, got)) {
      end = {BufferEnd::kFatal, code};
      got = 0;
    } else if (got < kChunkBytes) {
      // A short buffer is the last; a cut record at its end is fatal once
      // every whole record before it has been ranked.
      end = got % kUserRecSize
                ? BufferEnd{BufferEnd::kFatal, 100, n * kChunkBytes + got / kUserRecSize * kUserRecSize}
                : BufferEnd{BufferEnd::kEnd, 0};
    }
    if (!started) {
      std::unique_lock<std::mutex> lock(s.mutex);
      s.changed.wait(lock, [&] { return s.go || s.finished; });
      if (s.finished) return;
      for (std::size_t k = 0; k < kKindCount; ++k) floor[k] = PlaceTenCount(*s.run, k);
      started = true;
    }
    StartRanking(own);
    std::copy(floor, floor + kKindCount, own.floor);
    s.rank(std::span<const UserRec>(buffer, got / kUserRecSize), *s.exclusions, own);

    std::unique_lock<std::mutex> lock(s.mutex);
    s.changed.wait(lock, [&] { return s.finished || n < s.merged + SideBySide::kSlots; });
    if (s.finished) return;
    SideBySide::Slot& slot = s.slots[n % SideBySide::kSlots];
    slot.ranking = own;
    slot.end = end;
    slot.ready = true;
    for (;;) {
      SideBySide::Slot& next = s.slots[s.merged % SideBySide::kSlots];
      if (s.finished || !next.ready) break;
      Merge(s.kinds, next.ranking, *s.run);
      next.ready = false;
      ++s.merged;
      if (next.end.what != BufferEnd::kMore) {
        s.finished = true;
        s.end = next.end;
      }
    }
    for (std::size_t k = 0; k < kKindCount; ++k) floor[k] = PlaceTenCount(*s.run, k);
    const bool finished = s.finished;
    lock.unlock();
    s.changed.notify_all();
    if (finished) return;
  }
}

void RunHelper(SideBySide& s, UserRec* buffer) {
  KeepAsyncSignalsFromThisThread();
  ReadSideBySide(s, buffer);
}

// Up to two threads beside the main one, and their buffers: as many as the
// machine has cores to spare.  (Measured on 1,000,000 users: two threads in
// all copy and rank the file in about 60 % of one thread's time, three in
// about 45 %.)  Whatever way the scan is left, the threads are stopped
// (after the read each may be making) and joined.  A helper allocates
// nothing and never ends the program.
struct Helpers {
  static constexpr std::size_t kMax = 2;

  SideBySide& s;
  std::unique_ptr<UserRec[]> buffers[kMax];
  std::thread threads[kMax];
  std::size_t started = 0;

  explicit Helpers(SideBySide& side) : s(side) {}
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;
  ~Helpers() { Join(); }

  // None when no thread can be had: the main thread then reads alone.
  void Start() {
    const unsigned cores = std::thread::hardware_concurrency();
    const std::size_t wanted = cores > kMax ? kMax : cores > 1 ? cores - 1 : 0;
    for (; started < wanted; ++started) {
      if (!buffers[started]) buffers[started] = std::make_unique<UserRec[]>(kUserBufferRecords);
      try {
        threads[started] = std::thread(RunHelper, std::ref(s), buffers[started].get());
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  bool Running() const { return started > 0; }
  void Join() {
    if (started == 0) return;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      if (!s.go) s.finished = true;  // left before the side by side part
    }
    s.changed.notify_all();
    for (std::size_t i = 0; i < started; ++i) threads[i].join();
    started = 0;
  }
};

// From buffer first on: the rest of the file on every thread.
void ScanSideBySide(SideBySide& s, Helpers& helpers, std::uint64_t first) {
  if (!helpers.Running()) {
    s.next_buffer = first;
    helpers.Start();
  }
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.merged = first;
    s.go = true;
  }
  s.changed.notify_all();
  ReadSideBySide(s, s.users->buffer.get());
  helpers.Join();
  switch (s.end.what) {
    case BufferEnd::kFatal:
      // Noted here, on the main thread, for the fatal exit's message.
      if (s.end.code == 100)
        NoteDamagedRecord(s.users->file.dos_name, s.end.record_start);
      else
        NoteFileFailure("read", s.users->file.dos_name, s.end.code);
      RunError(s.end.code, FileStep::kUsersRead);
    case BufferEnd::kBreak:
      TakePendingBreak();
      break;
    default:
      break;
  }
}

bool AnyUnflagged(std::span<const UserRec> batch) {
  for (const UserRec& user : batch)
    if (!(UserFlags(user) & kUserFlagUnlisted)) return true;
  return false;
}

}  // namespace

void ScanUsers(KindSet kinds, const SystemRec& system, ListTables& tables) {
  UserFile users;
  OpenUserFile(system.DataPath(), users);
  Ranking run;
  StartRanking(run);
  ExclusionList exclusions;
  const auto side = std::make_unique<SideBySide>();
  side->users = &users;
  side->exclusions = &exclusions;
  side->kinds = kinds;
  side->rank = kRankers[kinds];
  side->run = &run;
  Helpers helpers(*side);
  // In file order on this thread until EXCLUDE.DAT has been read (the last
  // step of the scan but the reads that may fail), and for as long as every
  // buffer came back full, so that the next one starts where the side by
  // side reading expects it.  When the first buffer asks the first
  // question, the helpers read the next ones meanwhile.
  std::uint64_t full_buffers = 0;
  // A USERS.DAT that cannot be read at offsets (a terminal) is read here
  // alone, in order, and fails as one plain reading does.
  const bool side_by_side = ReadsAtOffsets(users.file);
  bool all_full = side_by_side;
  for (;;) {
    if (exclusions.loaded && all_full) {
      ScanSideBySide(*side, helpers, full_buffers);
      break;
    }
    const std::span<const UserRec> batch = NextUsers(users);
    if (batch.empty()) break;
    if (batch.size() == kUserBufferRecords) {
      if (full_buffers == 0 && side_by_side && AnyUnflagged(batch)) {
        side->next_buffer = 1;
        helpers.Start();
      }
      ++full_buffers;
    } else {
      all_full = false;
    }
    kRankers[kinds](batch, exclusions, run);
  }
  helpers.Join();
  // A break that came while a scan on this thread alone ran is taken here,
  // before any bulletin is written, as the side by side part takes it.
  TakePendingBreak();
  CloseUserFile(users);
  tables = run.tables;
  // Only a scan that went through to the end can tell which lines of
  // EXCLUDE.DAT matched nobody.
  NoteUnmatchedExclusions(exclusions);
}
