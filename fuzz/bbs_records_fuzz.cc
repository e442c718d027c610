// QUORVA.DAT and USERS.DAT records from outside bytes: the system record's
// DataPath and the composed USERS.DAT name, then every whole 390-byte user
// record through its accessors, the exclusion test and the ranking table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/text.h"
#include "bbsdata/exclusion_list.h"
#include "bbsdata/system_rec.h"
#include "bbsdata/user_file.h"
#include "files/dos_file.h"
#include "toplists/top_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SystemRec system{};
  std::memcpy(system.bytes, data, size < kSystemRecSize ? size : kSystemRecSize);
  std::string data_path = system.DataPath();
  if (data_path.size() != system.bytes[kDataPathOffset]) std::abort();
  std::string users_name = ComposeName(data_path, "USERS.DAT");
  if (users_name.size() > 79) std::abort();

  // The exclusion texts are the user names of the input itself, so that
  // matches happen; the list counts as read, so no file is opened.
  ExclusionList list;
  list.loaded = true;
  TopTable table{};
  ResetTable(table);
  const std::uint8_t* at = size > kSystemRecSize ? data + kSystemRecSize : data;
  const std::uint8_t* end = data + size;
  for (; end - at >= static_cast<std::ptrdiff_t>(kUserRecSize); at += kUserRecSize) {
    UserRec user;
    std::memcpy(user.bytes, at, kUserRecSize);
    std::string_view name = UserName(user);
    std::string_view alt = UserAltName(user);
    if (name.size() != user.bytes[kUserNameOffset] || alt.size() != user.bytes[kUserAltNameOffset])
      std::abort();
    bool excluded = IsExcluded(list, user);
    if ((UserFlags(user) & kUserFlagUnlisted) == 0 && !excluded) {
      table.Total = static_cast<std::int32_t>(static_cast<std::uint32_t>(table.Total) +
                                              static_cast<std::uint32_t>(UserCalls(user)));
      InsertTop(table, name, UserCalls(user));
      InsertTop(table, name, UserPosts(user));
      InsertTop(table, name, UserUploads(user));
      InsertTop(table, name, UserDownloads(user));
    }
    // Once its alternative name is listed, the user is excluded.
    if (!alt.empty() && alt.size() <= kUserNameMax) {
      list.texts.Insert(UpStr(alt));
      if (!IsExcluded(list, user)) std::abort();
    }
  }
  for (const TopEntry& e : table.places) {
    if (e.count < 0 || e.name.len > 30) std::abort();
  }
  for (int i = 1; i < 10; ++i)
    if (table.places[i].count > table.places[i - 1].count) std::abort();
  return 0;
}
