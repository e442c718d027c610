#include "toplists/scan_threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>

#include "process/ctrl_break.h"
#include "files/dos_error.h"
#include "process/helper_thread.h"

// Buffer n covers bytes n * kChunkBytes up to (n + 1) * kChunkBytes of
// USERS.DAT; each thread takes the next buffer not taken, reads and ranks
// it into tables of its own, and hands them in; the tables are merged
// strictly in buffer order, a later user going above an equal count as in
// a scan in file order, and the first buffer that ends the scan (short,
// cut, failed, or met by a break) decides how it ends.  No failure is
// acted on here: the main thread's caller acts on the one the merge
// reached, so a failure further on never overtakes a step before it.
// A helper allocates nothing and never ends the program.
//
// Up to two threads beside the main one, as many as the machine has cores
// to spare.  (Measured on 1,000,000 users: two threads in all copy and
// rank the file in about 60 % of one thread's time, three in about 45 %.)
namespace {

constexpr std::size_t kChunkBytes = kUserBufferRecords * kUserRecSize;
constexpr std::size_t kSlots = 4;  // tables handed in, not yet merged
constexpr std::size_t kMaxHelpers = 2;

}  // namespace

struct ScanThreadsState {
  ScanThreadsState(UserFile& u, ExclusionList& e, KindSet k, Ranking& r)
      : users(u), exclusions(e), kinds(k), rank(RankerFor(k)), scan(r) {}

  UserFile& users;
  ExclusionList& exclusions;  // only looked at, once go is set
  KindSet kinds;
  Ranker rank;
  Ranking& scan;

  std::atomic<std::uint64_t> next_buffer{0};
  std::mutex mutex;
  std::condition_variable changed;
  // Set once EXCLUDE.DAT has been read and the buffers before the first
  // one of RankFrom have been ranked on the main thread: until then a
  // helper may read its first buffer, but not rank it.
  bool go = false;
  std::uint64_t merged = 0;  // buffers merged into the scan's tables
  bool finished = false;
  ScanEnd end;
  struct Slot {
    bool ready = false;
    Ranking ranking;
    ScanEnd end;
  } slots[kSlots];

  std::unique_ptr<UserRec[]> buffers[kMaxHelpers];
  std::thread threads[kMaxHelpers];
  std::size_t started = 0;
};

namespace {

// Reads buffer n; got is 0 unless the read succeeded.  A short buffer is
// the last; a cut record at its end is fatal once every whole record
// before it has been ranked.
ScanEnd ReadBuffer(ScanThreadsState& s, std::uint64_t n, UserRec* buffer, std::size_t& got) {
  got = 0;
  if (BreakPending()) return {ScanEnd::kBreak};
  if (DosError code = ReadFileAt(s.users.file, n * kChunkBytes, buffer, kChunkBytes, got)) {
    got = 0;
    return {ScanEnd::kFatal, code};
  }
  if (got == kChunkBytes) return {};
  if (got % kUserRecSize)
    return {ScanEnd::kFatal, kDosDamagedRecord, n * kChunkBytes + got / kUserRecSize * kUserRecSize};
  return {ScanEnd::kEnd};
}

// Waits until buffers may be ranked; false when the scan was left first.
bool WaitForGo(ScanThreadsState& s, std::int32_t (&floor)[kRankedKinds]) {
  std::unique_lock<std::mutex> lock(s.mutex);
  s.changed.wait(lock, [&] { return s.go || s.finished; });
  if (s.finished) return false;
  TakeFloors(s.scan, floor);
  return true;
}

// Hands in buffer n's tables and merges every buffer ready in order; new
// floors from the scan's tables.  False once the scan is finished.
bool HandIn(ScanThreadsState& s, std::uint64_t n, const Ranking& own, const ScanEnd& end,
            std::int32_t (&floor)[kRankedKinds]) {
  std::unique_lock<std::mutex> lock(s.mutex);
  s.changed.wait(lock, [&] { return s.finished || n < s.merged + kSlots; });
  if (s.finished) return false;
  ScanThreadsState::Slot& slot = s.slots[n % kSlots];
  slot.ranking = own;
  slot.end = end;
  slot.ready = true;
  for (;;) {
    ScanThreadsState::Slot& next = s.slots[s.merged % kSlots];
    if (s.finished || !next.ready) break;
    MergeRanking(s.kinds, next.ranking, s.scan);
    next.ready = false;
    ++s.merged;
    if (next.end.what != ScanEnd::kMore) {
      s.finished = true;
      s.end = next.end;
    }
  }
  TakeFloors(s.scan, floor);
  const bool finished = s.finished;
  lock.unlock();
  s.changed.notify_all();
  return !finished;
}

// The loop of every thread, the main one too, until the scan is finished.
void RankBuffers(ScanThreadsState& s, UserRec* buffer) {
  Ranking own;
  std::int32_t floor[kRankedKinds] = {};
  bool started = false;
  for (;;) {
    const std::uint64_t n = s.next_buffer.fetch_add(1, std::memory_order_relaxed);
    std::size_t got = 0;
    const ScanEnd end = ReadBuffer(s, n, buffer, got);
    if (!started && !WaitForGo(s, floor)) return;
    started = true;
    StartRanking(own);
    std::copy(floor, floor + kRankedKinds, own.floor);
    s.rank(std::span<const UserRec>(buffer, got / kUserRecSize), s.exclusions, own);
    if (!HandIn(s, n, own, end, floor)) return;
  }
}

void RunHelper(ScanThreadsState& s, UserRec* buffer) {
  KeepAsyncSignalsFromThisThread();
  RankBuffers(s, buffer);
}

// None when no thread can be had: the main thread then reads alone.
void StartHelpers(ScanThreadsState& s) {
  const unsigned cores = std::thread::hardware_concurrency();
  const std::size_t wanted = cores > kMaxHelpers ? kMaxHelpers : cores > 1 ? cores - 1 : 0;
  for (; s.started < wanted; ++s.started) {
    if (!s.buffers[s.started]) s.buffers[s.started] = std::make_unique<UserRec[]>(kUserBufferRecords);
    try {
      s.threads[s.started] = std::thread(RunHelper, std::ref(s), s.buffers[s.started].get());
    } catch (const std::system_error&) {
      break;
    }
  }
}

}  // namespace

ScanThreads::ScanThreads(UserFile& users, ExclusionList& exclusions, KindSet kinds, Ranking& scan)
    : state_(std::make_unique<ScanThreadsState>(users, exclusions, kinds, scan)) {}

ScanThreads::~ScanThreads() { Stop(); }

void ScanThreads::ReadAhead(std::uint64_t first) {
  state_->next_buffer = first;
  StartHelpers(*state_);
}

ScanEnd ScanThreads::RankFrom(std::uint64_t first) {
  ScanThreadsState& s = *state_;
  if (s.started == 0) ReadAhead(first);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.merged = first;
    s.go = true;
  }
  s.changed.notify_all();
  RankBuffers(s, s.users.buffer.get());
  Stop();
  return s.end;
}

// Whatever way the scan is left, the helpers are stopped (after the read
// each may be making) and joined.
void ScanThreads::Stop() {
  ScanThreadsState& s = *state_;
  if (s.started == 0) return;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.go) s.finished = true;  // left before the buffers were ranked
  }
  s.changed.notify_all();
  for (std::size_t i = 0; i < s.started; ++i) s.threads[i].join();
  s.started = 0;
}
