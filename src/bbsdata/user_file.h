// USERS.DAT, the BBS's user file: a plain sequence of 390-byte records,
// read from start to end once for every list.  The BBS owns the file; it is
// opened for reading and writing (so a read-only file is refused, as on
// DOS) but never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_file.h"

inline constexpr std::size_t kUserRecSize = 390;

// One user record as stored.  Only the bytes the accessors name are read.
struct UserRec {
  std::uint8_t bytes[kUserRecSize];
};

// Offsets of the fields the lists use.
inline constexpr std::size_t kUserFlagsOffset = 0;
inline constexpr std::size_t kUserNameOffset = 1;
inline constexpr std::size_t kUserAltNameOffset = 32;
inline constexpr std::size_t kCallsOffset = 206;
inline constexpr std::size_t kDownloadsOffset = 212;
inline constexpr std::size_t kUploadsOffset = 224;
inline constexpr std::size_t kPostsOffset = 232;

// Bit of UserFlags that keeps a record out of every list.
inline constexpr std::uint8_t kUserFlagUnlisted = 4;

std::uint8_t UserFlags(const UserRec& user);
// The names with the length their length bytes give, also a damaged one
// above 30: the exclusion test compares them whole.
std::string_view UserName(const UserRec& user);
std::string_view UserAltName(const UserRec& user);
std::int32_t UserCalls(const UserRec& user);
// Stored in 16 bits and widened with its sign: FF FF reads as -1.
std::int32_t UserDownloads(const UserRec& user);
std::int32_t UserUploads(const UserRec& user);
std::int32_t UserPosts(const UserRec& user);

// The reader.  Every failure is fatal (the run-time error exit).
struct UserFile {
  DosFile file;
};

// Opens data_path + "USERS.DAT".
void OpenUserFile(std::string_view data_path, UserFile& users);
// True when the byte position is at or beyond the file's length; a remnant
// shorter than one record is not the end.
bool UserFileAtEnd(UserFile& users);
// The next 390 bytes; fewer is fatal with 100.
void ReadNextUser(UserFile& users, UserRec& user);
void CloseUserFile(UserFile& users);
