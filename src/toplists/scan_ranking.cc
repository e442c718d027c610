#include "toplists/scan_ranking.h"

#include <algorithm>
#include <array>
#include <utility>

#include "toplists/top_table.h"

namespace {

constexpr std::size_t kPlaces = 10;

// The field each kind ranks by, in kind order.
constexpr std::int32_t (*kRankedFields[kRankedKinds])(const UserRec&) = {
    UserCalls, UserPosts, UserUploads, UserDownloads};

// Total wraps around in signed 32 bits, without any report.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                   static_cast<std::uint32_t>(b));
}

// A value below floor cannot reach the scan's ten places any more (place
// 10 of the scan only ever rises), so it need not be offered.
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

// One instance for each set of kinds, so the fields are read in line.
// (Measured on 1,000,000 users in memory: a test of the kinds for every
// record instead ranks one list about a fifth slower.)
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
    OfferToLists<kKinds>(r, user, std::make_index_sequence<kRankedKinds>());
  }
}

template <std::size_t... kSet>
constexpr auto MakeRankers(std::index_sequence<kSet...>) {
  return std::array<Ranker, sizeof...(kSet)>{RankUsers<static_cast<KindSet>(kSet)>...};
}
// The ranker for each set of kinds, by its bits.
constexpr auto kRankers = MakeRankers(std::make_index_sequence<1u << kRankedKinds>());

}  // namespace

void StartRanking(Ranking& r) {
  for (std::size_t k = 0; k < kRankedKinds; ++k) {
    r.tables.of[k].Total = 0;
    ResetTable(r.tables.of[k]);
    r.taken[k] = 0;
    r.floor[k] = 0;  // no place holds a count below 0
  }
}

Ranker RankerFor(KindSet kinds) { return kRankers[kinds]; }

// Among equal counts later's users go higher, and among themselves the
// order of later's own table holds: its places go in from the lowest up.
void MergeRanking(KindSet kinds, const Ranking& later, Ranking& scan) {
  for (std::size_t k = 0; k < kRankedKinds; ++k) {
    if (!(kinds >> k & 1)) continue;
    const TopTable& from = later.tables.of[k];
    TopTable& to = scan.tables.of[k];
    to.Total = WrappingAdd(to.Total, from.Total);
    const std::size_t users = std::min<std::size_t>(later.taken[k], kPlaces);
    for (std::size_t i = users; i-- > 0;)
      InsertTop(to, from.places[i].name.View(), from.places[i].count);
  }
}

void TakeFloors(const Ranking& scan, std::int32_t (&floor)[kRankedKinds]) {
  for (std::size_t k = 0; k < kRankedKinds; ++k)
    floor[k] = scan.tables.of[k].places[kPlaces - 1].count;
}
