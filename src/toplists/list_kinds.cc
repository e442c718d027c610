#include "toplists/list_kinds.h"

#include <string>
#include <string_view>

#include "bbsdata/exclusion_list.h"
#include "bbsdata/user_file.h"
#include "console/console.h"
#include "toplists/bulletin_file.h"
#include "toplists/top_table.h"

namespace {

// What differs between the four lists.
struct ListKind {
  ShortStr<50> ConfigRec::*output_base;
  const char* key;
  const char* progress;  // 30 characters, ":" in column 29
  std::int32_t (*ranked_field)(const UserRec&);
};

const ListKind& KindRow(StatKind kind) {
  static const ListKind kRows[] = {
      {&ConfigRec::OutCallers, "CALL", "Creating Top 10 Callers     : ", UserCalls},
      {&ConfigRec::OutPosters, "POST", "Creating Top 10 Posters     : ", UserPosts},
      {&ConfigRec::OutUploaders, "UL", "Creating Top 10 Uploaders   : ", UserUploads},
      {&ConfigRec::OutDownloaders, "DL", "Creating Top 10 Downloaders : ", UserDownloads},
  };
  return kRows[static_cast<int>(kind) - 1];
}

// Total wraps around in signed 32 bits, without any report.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                   static_cast<std::uint32_t>(b));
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
  ExclusionList exclusions;  // read once per list, on the first question
  UserRec user;
  while (!UserFileAtEnd(users)) {
    ReadNextUser(users, user);
    if (UserFlags(user) & kUserFlagUnlisted) continue;
    if (IsExcluded(exclusions, user)) continue;
    std::int32_t value = row.ranked_field(user);
    table.Total = WrappingAdd(table.Total, value);
    InsertTop(table, UserName(user), value);
  }
  CloseUserFile(users);

  BuildFile(output_base, row.key, ".ASC", config, table);
  BuildFile(output_base, row.key, ".ANS", config, table);
}
