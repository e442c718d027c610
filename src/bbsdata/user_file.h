// USERS.DAT, the BBS's user file: a plain sequence of 390-byte records,
// read from start to end once a run, for all its lists.  The BBS owns the
// file; it is opened for reading and writing (so a read-only file is
// refused, as on DOS) but never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "files/dos_file.h"

inline constexpr std::size_t kUserRecSize = 390;

// One user record as stored.  Only the bytes the accessors name are read.
struct UserRec {
  std::uint8_t bytes[kUserRecSize];
};

// Offsets of the fields the lists use.
inline constexpr std::size_t kUserFlagsOffset = 0;
inline constexpr std::size_t kUserNameOffset = 1;
inline constexpr std::size_t kUserAltNameOffset = 32;
// The longest name: a length byte and 30 characters.  The lists keep a
// name's first 30 characters, and an exclusion line counts with as many.
inline constexpr std::size_t kUserNameMax = 30;
static_assert(kUserAltNameOffset == kUserNameOffset + 1 + kUserNameMax);
inline constexpr std::size_t kCallsOffset = 206;
inline constexpr std::size_t kDownloadsOffset = 212;
inline constexpr std::size_t kUploadsOffset = 224;
inline constexpr std::size_t kPostsOffset = 232;

// Bit of UserFlags that keeps a record out of every list.
inline constexpr std::uint8_t kUserFlagUnlisted = 4;

// The accessors are inline: the scan calls them for every record.
inline std::uint8_t UserFlags(const UserRec& user) { return user.bytes[kUserFlagsOffset]; }

// The names with the length their length bytes give, also a damaged one
// above 30: the exclusion test compares them whole.  A length byte of up
// to 255 still stays inside the 390-byte record.
inline std::string_view UserName(const UserRec& user) {
  static_assert(kUserAltNameOffset + 1 + 255 <= kUserRecSize);
  return {reinterpret_cast<const char*>(user.bytes + kUserNameOffset + 1),
          user.bytes[kUserNameOffset]};
}
inline std::string_view UserAltName(const UserRec& user) {
  return {reinterpret_cast<const char*>(user.bytes + kUserAltNameOffset + 1),
          user.bytes[kUserAltNameOffset]};
}

// Little-endian signed 32-bit at offset.
inline std::int32_t UserInt32At(const UserRec& user, std::size_t offset) {
  const std::uint8_t* b = user.bytes + offset;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) |
                                   (static_cast<std::uint32_t>(b[1]) << 8) |
                                   (static_cast<std::uint32_t>(b[2]) << 16) |
                                   (static_cast<std::uint32_t>(b[3]) << 24));
}

inline std::int32_t UserCalls(const UserRec& user) { return UserInt32At(user, kCallsOffset); }
// Stored in 16 bits and widened with its sign: FF FF reads as -1.
inline std::int32_t UserDownloads(const UserRec& user) {
  auto v = static_cast<std::uint16_t>(user.bytes[kDownloadsOffset] |
                                      (user.bytes[kDownloadsOffset + 1] << 8));
  return static_cast<std::int16_t>(v);
}
inline std::int32_t UserUploads(const UserRec& user) { return UserInt32At(user, kUploadsOffset); }
inline std::int32_t UserPosts(const UserRec& user) { return UserInt32At(user, kPostsOffset); }

// The reader.  USERS.DAT is read a buffer of kUserBufferRecords records at
// a time, so memory stays the same whatever the number of users, and a BBS
// that truncates the file meanwhile does not end the run.  The records are
// the bytes the file held when each request read them.  Every failure is
// fatal (the run-time error exit).
inline constexpr std::size_t kUserBufferRecords = 336;  // 131,040 bytes

struct UserFile {
  DosFile file;
  std::unique_ptr<UserRec[]> buffer;  // kUserBufferRecords records
  std::size_t filled = 0;             // bytes read into the buffer
  std::size_t next = 0;               // offset of the next record
};

// Opens data_path + "USERS.DAT".
void OpenUserFile(std::string_view data_path, UserFile& users);

// The whole records that follow, as many as one read request brought in;
// empty at the end of the file.  The end test is by byte position: the
// end is where a read finds no more bytes, also below a position the file
// was truncated to meanwhile.  A remnant shorter than one record is not
// the end: once every whole record before it has been handed out, it is
// fatal with 100.  The records stay valid until the next call.
std::span<const UserRec> NextUsers(UserFile& users);

void CloseUserFile(UserFile& users);
