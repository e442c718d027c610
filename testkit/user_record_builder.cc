/*
 * Lays the fields of a user into a fixed-size record at their offsets, numbers low byte first and
 * names as a length byte followed by the text.
 */
#include "testkit/user_record_builder.h"

#include <cstring>

void PutUserFields(const UserRecordFields& user, std::uint8_t* rec) {
  auto put32 = [rec](std::size_t at, std::int32_t v) {
    auto x = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) rec[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
  };
  rec[kUserFlagsOffset] = user.flags;
  // A negative length byte stands for the real size; 200 with a three-letter name stores 200 but
  // still copies three bytes.
  rec[kUserNameOffset] = static_cast<std::uint8_t>(
      user.name_length_byte < 0 ? user.name.size()
                                : static_cast<std::size_t>(user.name_length_byte));
  // The whole text is copied, so the caller must keep both names within their fields.
  std::memcpy(rec + kUserNameOffset + 1, user.name.data(), user.name.size());
  rec[kUserAltNameOffset] = static_cast<std::uint8_t>(user.alt_name.size());
  std::memcpy(rec + kUserAltNameOffset + 1, user.alt_name.data(), user.alt_name.size());
  put32(kCallsOffset, user.calls);
  auto downloads = static_cast<std::uint16_t>(user.downloads);
  rec[kDownloadsOffset] = static_cast<std::uint8_t>(downloads & 0xFF);
  rec[kDownloadsOffset + 1] = static_cast<std::uint8_t>(downloads >> 8);
  put32(kUploadsOffset, user.uploads);
  put32(kPostsOffset, user.posts);
}

std::string UserRecord(const UserRecordFields& user, char filler) {
  std::string rec(kUserRecSize, filler);
  PutUserFields(user, reinterpret_cast<std::uint8_t*>(rec.data()));
  return rec;
}
