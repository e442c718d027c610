#include "bbsdata/user_file.h"

#include "platform/run_error.h"

namespace {

std::string_view LengthPrefixed(const UserRec& user, std::size_t offset) {
  // A length byte of up to 255 still stays inside the 390-byte record.
  static_assert(kUserAltNameOffset + 1 + 255 <= kUserRecSize);
  return {reinterpret_cast<const char*>(user.bytes + offset + 1),
          user.bytes[offset]};
}

std::int32_t Int32At(const UserRec& user, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | user.bytes[offset + i];
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::uint8_t UserFlags(const UserRec& user) { return user.bytes[kUserFlagsOffset]; }

std::string_view UserName(const UserRec& user) {
  return LengthPrefixed(user, kUserNameOffset);
}

std::string_view UserAltName(const UserRec& user) {
  return LengthPrefixed(user, kUserAltNameOffset);
}

std::int32_t UserCalls(const UserRec& user) { return Int32At(user, kCallsOffset); }

std::int32_t UserDownloads(const UserRec& user) {
  auto v = static_cast<std::uint16_t>(user.bytes[kDownloadsOffset] |
                                      (user.bytes[kDownloadsOffset + 1] << 8));
  return static_cast<std::int16_t>(v);
}

std::int32_t UserUploads(const UserRec& user) { return Int32At(user, kUploadsOffset); }

std::int32_t UserPosts(const UserRec& user) { return Int32At(user, kPostsOffset); }

void OpenUserFile(std::string_view data_path, UserFile& users) {
  if (int code = OpenRecordFile(ComposeName(data_path, "USERS.DAT"), users.file))
    RunError(code, FileStep::kUsersOpen);
}

bool UserFileAtEnd(UserFile& users) {
  bool at_end = false;
  if (int code = AtEndOfFile(users.file, at_end))
    RunError(code, FileStep::kUsersRead);
  return at_end;
}

void ReadNextUser(UserFile& users, UserRec& user) {
  std::size_t got = 0;
  if (int code = ReadFile(users.file, user.bytes, kUserRecSize, got))
    RunError(code, FileStep::kUsersRead);
  if (got < kUserRecSize) RunError(100, FileStep::kUsersRead);
}

void CloseUserFile(UserFile& users) {
  if (int code = CloseFile(users.file)) RunError(code, FileStep::kUsersClose);
}
