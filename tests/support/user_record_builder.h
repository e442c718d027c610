// One USERS.DAT record from the fields the lists read: the one writer of
// user records for the tests, the sample installation (make_sample_bbs)
// and the benchmark installations (bench/bench_installation.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "bbsdata/user_file.h"

// Writers name only the fields they care about ({.name = "A", .calls = 1});
// the others keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

struct UserRecordFields {
  std::string name;      // code page 437 bytes
  std::int32_t calls = 0;
  std::int32_t posts = 0;
  std::int32_t uploads = 0;
  std::int16_t downloads = 0;
  std::uint8_t flags = 0;
  std::string alt_name;
  // The stored length of name: its size, or another value for a damaged
  // record (above 30).
  int name_length_byte = -1;
};

// Writes the fields into the kUserRecSize bytes at rec; the bytes between
// them keep what the writer put there (each writer has its own filler).
inline void PutUserFields(const UserRecordFields& user, std::uint8_t* rec) {
  auto put32 = [rec](std::size_t at, std::int32_t v) {
    auto x = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) rec[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
  };
  rec[kUserFlagsOffset] = user.flags;
  rec[kUserNameOffset] = static_cast<std::uint8_t>(
      user.name_length_byte < 0 ? user.name.size()
                                : static_cast<std::size_t>(user.name_length_byte));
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

// The record of the fields over filler bytes.
inline std::string UserRecord(const UserRecordFields& user, char filler) {
  std::string rec(kUserRecSize, filler);
  PutUserFields(user, reinterpret_cast<std::uint8_t*>(rec.data()));
  return rec;
}
