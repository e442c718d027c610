#include "toplists/list_kinds.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "bbsdata/exclusion_list.h"
#include "bbsdata/user_file.h"
#include "console/console.h"
#include "toplists/bulletin_file.h"

namespace {

constexpr std::size_t kKindCount = 4;

// The kinds one scan ranks, a bit for each: bit kind - 1.
using KindSet = unsigned;

constexpr std::size_t KindIndex(StatKind kind) { return static_cast<std::size_t>(kind) - 1; }

// The field each kind ranks by, in kind order.
constexpr std::int32_t (*kRankedFields[kKindCount])(const UserRec&) = {
    UserCalls, UserPosts, UserUploads, UserDownloads};

// Total wraps around in signed 32 bits, without any report.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                   static_cast<std::uint32_t>(b));
}

// The user adds the value to Total and is offered to the table.
inline void Offer(TopTable& table, const UserRec& user, std::int32_t value) {
  table.Total = WrappingAdd(table.Total, value);
  // A value below place 10 is below all ten places: nothing changes.
  if (value >= table.places[9].count) InsertTop(table, UserName(user), value);
}

template <KindSet kKinds, std::size_t... kIndex>
inline void OfferToLists(const UserRec& user, ListTables& tables,
                         std::index_sequence<kIndex...>) {
  ((kKinds >> kIndex & 1 ? Offer(tables.of[kIndex], user, kRankedFields[kIndex](user))
                         : void()),
   ...);
}

// Every record of USERS.DAT, in file order: a flagged one counts nowhere
// and is not looked up; an excluded one counts nowhere; every other one
// adds its field to the Total of each kind in kKinds and is offered to
// that kind's table.  One instance for each set of kinds, so the fields
// are read in line.
template <KindSet kKinds>
void ScanUsers(UserFile& users, ListTables& tables) {
  ExclusionList exclusions;  // read once, on the first question
  bool may_match[kUserBufferRecords];
  for (auto batch = NextUsers(users); !batch.empty(); batch = NextUsers(users)) {
    // Once EXCLUDE.DAT has been read, the whole buffer is sifted at once;
    // only the few records it cannot settle are asked about one by one.
    bool sifted = false;
    auto sift = [&] {
      sifted = !exclusions.texts.empty();
      if (sifted) MarkExclusionCandidates(exclusions, batch, may_match);
    };
    if (exclusions.loaded) sift();
    for (std::size_t i = 0; i < batch.size(); ++i) {
      const UserRec& user = batch[i];
      if (UserFlags(user) & kUserFlagUnlisted) continue;
      if (!exclusions.loaded) {  // the first question reads the file
        LoadExclusions(exclusions);
        sift();
      }
      if (sifted && may_match[i] && IsExcluded(exclusions, user)) continue;
      OfferToLists<kKinds>(user, tables, std::make_index_sequence<kKindCount>());
    }
  }
}

template <std::size_t... kSet>
constexpr auto MakeScans(std::index_sequence<kSet...>) {
  return std::array<void (*)(UserFile&, ListTables&), sizeof...(kSet)>{
      ScanUsers<static_cast<KindSet>(kSet)>...};
}
// The scan for each set of kinds, by its bits.
constexpr auto kScans = MakeScans(std::make_index_sequence<1u << kKindCount>());

// What differs between the four lists.
struct ListKind {
  ShortStr<50> ConfigRec::*output_base;
  const char* key;
  const char* progress;  // 30 characters, ":" in column 29
};

const ListKind& KindRow(StatKind kind) {
  static const ListKind kRows[kKindCount] = {
      {&ConfigRec::OutCallers, "CALL", "Creating Top 10 Callers     : "},
      {&ConfigRec::OutPosters, "POST", "Creating Top 10 Posters     : "},
      {&ConfigRec::OutUploaders, "UL", "Creating Top 10 Uploaders   : "},
      {&ConfigRec::OutDownloaders, "DL", "Creating Top 10 Downloaders : "},
  };
  return kRows[KindIndex(kind)];
}

void WriteProgressLine(StatKind kind, const ConfigRec& config) {
  const ListKind& row = KindRow(kind);
  WriteText(std::string(row.progress) + (config.*row.output_base).Str() + ".ASC/ANS");
  WriteLine();
}

void WriteBulletins(StatKind kind, const ConfigRec& config, const TopTable& table) {
  const ListKind& row = KindRow(kind);
  const std::string output_base = (config.*row.output_base).Str();
  BuildFile(output_base, row.key, ".ASC", config, table);
  BuildFile(output_base, row.key, ".ANS", config, table);
}

// One reading of USERS.DAT fills the table of every kind in kinds.
void ScanLists(KindSet kinds, const SystemRec& system, ListTables& tables) {
  UserFile users;
  OpenUserFile(system.DataPath(), users);
  for (TopTable& table : tables.of) {
    table.Total = 0;
    ResetTable(table);
  }
  kScans[kinds](users, tables);
  CloseUserFile(users);
}

}  // namespace

TopTable& TableOf(ListTables& tables, StatKind kind) { return tables.of[KindIndex(kind)]; }

void GenerateLists(std::span<const StatKind> lists, const ConfigRec& config,
                   const SystemRec& system, ListTables& tables) {
  if (lists.empty()) return;
  KindSet kinds = 0;
  for (StatKind kind : lists) kinds |= 1u << KindIndex(kind);

  WriteProgressLine(lists[0], config);
  // The whole scan comes before any output file is touched, so a failing
  // USERS.DAT leaves every bulletin as it was.
  ScanLists(kinds, system, tables);

  for (std::size_t i = 0; i < lists.size(); ++i) {
    if (i > 0) WriteProgressLine(lists[i], config);
    WriteBulletins(lists[i], config, TableOf(tables, lists[i]));
  }
}
