#include "bbsdata/user_file.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void PutBytes(UserRec& user, std::size_t offset, std::initializer_list<int> bytes) {
  for (int b : bytes) user.bytes[offset++] = static_cast<std::uint8_t>(b);
}

TEST(UserRec, FieldsAtTheirOffsets) {
  UserRec user;
  std::memset(user.bytes, 0xEE, sizeof user.bytes);
  PutBytes(user, 0, {0x05});
  PutBytes(user, 1, {3, 'A', 'n', 'n'});
  PutBytes(user, 32, {2, 'A', 'x'});
  PutBytes(user, 206, {0x01, 0x02, 0x03, 0x04});
  PutBytes(user, 212, {0xFF, 0xFF});
  PutBytes(user, 224, {0xFE, 0xFF, 0xFF, 0xFF});
  PutBytes(user, 232, {0xFF, 0xFF, 0xFF, 0x7F});
  EXPECT_EQ(UserFlags(user), 5);
  EXPECT_EQ(UserName(user), "Ann");
  EXPECT_EQ(UserAltName(user), "Ax");
  EXPECT_EQ(UserCalls(user), 0x04030201);
  EXPECT_EQ(UserDownloads(user), -1);
  EXPECT_EQ(UserUploads(user), -2);
  EXPECT_EQ(UserPosts(user), 2147483647);
  PutBytes(user, 212, {0x00, 0x80});
  EXPECT_EQ(UserDownloads(user), -32768);
  PutBytes(user, 212, {0xFF, 0x7F});
  EXPECT_EQ(UserDownloads(user), 32767);
}

TEST(UserRec, DamagedNameLengthTakenAsStored) {
  UserRec user;
  std::memset(user.bytes, 'z', sizeof user.bytes);
  user.bytes[kUserNameOffset] = 40;
  user.bytes[kUserAltNameOffset] = 255;
  EXPECT_EQ(UserName(user).size(), 40u);  // runs into the bytes behind it
  EXPECT_EQ(UserAltName(user).size(), 255u);
  EXPECT_EQ(UserName(user).data(), reinterpret_cast<const char*>(user.bytes) + 2);
}

}  // namespace
