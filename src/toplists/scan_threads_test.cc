#include "toplists/scan_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "support/temp_dir.h"

namespace {

// n records whose counts tie nearly everywhere (0 to 3, Downloads down to
// -1), one in seven flagged, names "U<i>".
std::string UsersBytes(int n) {
  std::string bytes(static_cast<std::size_t>(n) * kUserRecSize, '\0');
  std::uint32_t x = 12345;
  for (int i = 0; i < n; ++i) {
    auto* rec = reinterpret_cast<std::uint8_t*>(bytes.data()) + i * kUserRecSize;
    const std::string name = "U" + std::to_string(i);
    rec[kUserFlagsOffset] = i % 7 == 3 ? kUserFlagUnlisted : 0;
    rec[kUserNameOffset] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), rec + kUserNameOffset + 1);
    for (std::size_t offset : {kCallsOffset, kPostsOffset, kUploadsOffset, kDownloadsOffset}) {
      x = x * 1103515245u + 12345u;
      const int value = static_cast<int>(x >> 16) % 5 - 1;
      std::fill(rec + offset, rec + offset + (offset == kDownloadsOffset ? 2 : 4),
                static_cast<std::uint8_t>(value < 0 ? 0xFF : 0));
      if (value > 0) rec[offset] = static_cast<std::uint8_t>(value);
    }
  }
  return bytes;
}

// A list already read: users U5, U6, ... U19 are excluded.
void LoadSome(ExclusionList& list) {
  list.loaded = true;
  for (int i = 5; i < 20; ++i) list.texts.Insert("U" + std::to_string(i));
}

// The reference: every record in file order on one thread, in runs of 100.
Ranking PlainRanking(const std::string& bytes, KindSet kinds) {
  ExclusionList exclusions;
  LoadSome(exclusions);
  Ranking r;
  StartRanking(r);
  std::span<const UserRec> all(reinterpret_cast<const UserRec*>(bytes.data()),
                               bytes.size() / kUserRecSize);
  for (std::size_t i = 0; i < all.size(); i += 100)
    RankerFor(kinds)(all.subspan(i, std::min<std::size_t>(100, all.size() - i)), exclusions, r);
  return r;
}

struct Threaded {
  Ranking ranking;
  ScanEnd end;
};

// The first buffers on this thread, then the threads from there; with
// read_ahead the helpers read ahead while the last of them is ranked.
Threaded ThreadedRanking(const TempDir& dir, KindSet kinds, std::uint64_t first, bool read_ahead) {
  UserFile users;
  OpenUserFile(dir.path() + "/", users);
  ExclusionList exclusions;
  LoadSome(exclusions);
  Threaded t;
  StartRanking(t.ranking);
  {
    ScanThreads threads(users, exclusions, kinds, t.ranking);
    for (std::uint64_t b = 0; b < first; ++b) {
      const std::span<const UserRec> batch = NextUsers(users);
      // The helpers start once the last buffer before theirs has been read.
      if (read_ahead && b + 1 == first) threads.ReadAhead(first);
      RankerFor(kinds)(batch, exclusions, t.ranking);
    }
    t.end = threads.RankFrom(first);
  }
  CloseUserFile(users);
  return t;
}

void ExpectSameTables(const Ranking& got, const Ranking& want, KindSet kinds) {
  for (std::size_t k = 0; k < kRankedKinds; ++k) {
    if (!(kinds >> k & 1)) continue;
    const TopTable& g = got.tables.of[k];
    const TopTable& w = want.tables.of[k];
    EXPECT_EQ(g.Total, w.Total) << "kind " << k;
    for (int p = 0; p < 10; ++p) {
      EXPECT_EQ(g.places[p].name.View(), w.places[p].name.View()) << "kind " << k << " place " << p;
      EXPECT_EQ(g.places[p].count, w.places[p].count) << "kind " << k << " place " << p;
    }
  }
}

constexpr int kBuffer = static_cast<int>(kUserBufferRecords);

TEST(ScanThreads, RanksAsOnePlainScanFromAnyBuffer) {
  // Full buffers only, a short last one, many buffers (the ring of
  // tables goes round), and fewer users than one buffer.
  for (int n : {6 * kBuffer, 6 * kBuffer + 100, 20 * kBuffer + 7, 50}) {
    TempDir dir;
    const std::string bytes = UsersBytes(n);
    dir.Write("USERS.DAT", bytes);
    for (std::uint64_t first : {0, 1, 3}) {
      if (static_cast<int>(first) * kBuffer > n) continue;
      for (bool read_ahead : {false, true}) {
        if (read_ahead && first == 0) continue;
        for (KindSet kinds : {15u, 1u, 2u, 4u, 8u, 5u, 10u}) {
          SCOPED_TRACE(testing::Message() << n << " users, from buffer " << first
                                          << (read_ahead ? " read ahead" : "") << ", kinds " << kinds);
          const Threaded t = ThreadedRanking(dir, kinds, first, read_ahead);
          EXPECT_EQ(t.end.what, ScanEnd::kEnd);
          ExpectSameTables(t.ranking, PlainRanking(bytes, kinds), kinds);
        }
      }
    }
  }
}

TEST(ScanThreads, CutRecordEndsWithWhereItStarts) {
  // The remnant behind a full buffer, inside a later one, and in the first.
  for (int n : {4 * kBuffer, 9 * kBuffer + 30, 12}) {
    TempDir dir;
    const std::string bytes = UsersBytes(n);
    dir.Write("USERS.DAT", bytes + std::string(200, 'x'));
    SCOPED_TRACE(testing::Message() << n << " users");
    const Threaded t = ThreadedRanking(dir, 15, 0, false);
    EXPECT_EQ(t.end.what, ScanEnd::kFatal);
    EXPECT_EQ(t.end.code, 100);
    EXPECT_EQ(t.end.record_start, static_cast<std::uint64_t>(n) * kUserRecSize);
    // Every whole record was ranked before the end.
    ExpectSameTables(t.ranking, PlainRanking(bytes, 15), 15);
  }
}

}  // namespace
