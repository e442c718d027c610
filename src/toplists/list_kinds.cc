#include "toplists/list_kinds.h"

#include <string>
#include <string_view>

#include "bbsdata/exclusion_list.h"
#include "bbsdata/user_file.h"
#include "console/console.h"
#include "toplists/bulletin_file.h"
#include "toplists/top_table.h"

namespace {

// Total wraps around in signed 32 bits, without any report.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                   static_cast<std::uint32_t>(b));
}

// Every record of USERS.DAT, in file order: a flagged one counts nowhere
// and is not looked up; an excluded one counts nowhere; every other one
// adds its ranked field to Total and is offered to the table.  One scan
// per kind, so the field is read in line.
template <std::int32_t (*RankedField)(const UserRec&)>
void ScanUsers(UserFile& users, TopTable& table) {
  ExclusionList exclusions;  // read once per list, on the first question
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
      const std::int32_t value = RankedField(user);
      table.Total = WrappingAdd(table.Total, value);
      // A value below place 10 is below all ten places: nothing changes.
      if (value >= table.places[9].count) InsertTop(table, UserName(user), value);
    }
  }
}

// What differs between the four lists.
struct ListKind {
  ShortStr<50> ConfigRec::*output_base;
  const char* key;
  const char* progress;  // 30 characters, ":" in column 29
  void (*scan)(UserFile&, TopTable&);  // ranks by the kind's field
};

const ListKind& KindRow(StatKind kind) {
  static const ListKind kRows[] = {
      {&ConfigRec::OutCallers, "CALL", "Creating Top 10 Callers     : ",
       ScanUsers<UserCalls>},
      {&ConfigRec::OutPosters, "POST", "Creating Top 10 Posters     : ",
       ScanUsers<UserPosts>},
      {&ConfigRec::OutUploaders, "UL", "Creating Top 10 Uploaders   : ",
       ScanUsers<UserUploads>},
      {&ConfigRec::OutDownloaders, "DL", "Creating Top 10 Downloaders : ",
       ScanUsers<UserDownloads>},
  };
  return kRows[static_cast<int>(kind) - 1];
}

}  // namespace

void GenerateList(StatKind kind, const ConfigRec& config,
                  const SystemRec& system, TopTable& table) {
  const ListKind& row = KindRow(kind);
  const std::string output_base = (config.*row.output_base).Str();

  WriteText(std::string(row.progress) + output_base + ".ASC/ANS");
  WriteLine();

  // The whole scan comes before any output file is touched, so a failing
  // USERS.DAT leaves this list's bulletins as they were.
  UserFile users;
  OpenUserFile(system.DataPath(), users);
  table.Total = 0;
  ResetTable(table);
  row.scan(users, table);
  CloseUserFile(users);

  BuildFile(output_base, row.key, ".ASC", config, table);
  BuildFile(output_base, row.key, ".ANS", config, table);
}
