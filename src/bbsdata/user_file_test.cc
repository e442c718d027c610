#include "bbsdata/user_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"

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

namespace {

// A USERS.DAT of n records in a fresh folder; record i has Calls i.
struct UsersFixture {
  TempDir dir;
  explicit UsersFixture(int n, std::size_t extra_bytes = 0) {
    std::string bytes;
    for (int i = 0; i < n; ++i) {
      std::string rec(kUserRecSize, '\0');
      for (int b = 0; b < 4; ++b) rec[kCallsOffset + b] = static_cast<char>((i >> (8 * b)) & 0xFF);
      bytes += rec;
    }
    dir.Write("USERS.DAT", bytes + std::string(extra_bytes, 'x'));
  }
  std::string DataPath() const { return dir.path() + "/"; }
};

// Every record the reader hands out, in order; -1 closes the list when
// the scan reached the end (a remnant ends the process instead).
std::vector<std::int32_t> AllCalls(UserFile& users) {
  std::vector<std::int32_t> calls;
  for (auto batch = NextUsers(users); !batch.empty(); batch = NextUsers(users))
    for (const UserRec& u : batch) calls.push_back(UserCalls(u));
  return calls;
}

// Opens f's USERS.DAT and reads one buffer: how many records it handed out.
std::size_t OpenAndReadFirstBuffer(const UsersFixture& f, UserFile& users) {
  OpenUserFile(f.DataPath(), users);
  return NextUsers(users).size();
}

TEST(UserFile, HandsOutEveryRecordInOrderAcrossBuffers) {
  for (int n : {0, 1, 335, 336, 337, 1000}) {
    UsersFixture f(n);
    UserFile users;
    OpenUserFile(f.DataPath(), users);
    std::vector<std::int32_t> calls = AllCalls(users);
    ASSERT_EQ(calls.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(calls[i], i);
    EXPECT_TRUE(NextUsers(users).empty());  // and stays at the end
    CloseUserFile(users);
  }
}

TEST(UserFileDeathTest, RemnantFatalAfterEveryWholeRecord) {
  // The remnant sits just behind a full buffer, or inside one.
  for (int n : {336, 10}) {
    UsersFixture f(n, 389);
    EXPECT_EXIT(
        {
          UserFile users;
          OpenUserFile(f.DataPath(), users);
          std::vector<std::int32_t> calls;
          for (auto batch = NextUsers(users); !batch.empty(); batch = NextUsers(users)) {
            for (const UserRec& u : batch) calls.push_back(UserCalls(u));
            if (calls.size() == static_cast<std::size_t>(n)) std::fprintf(stderr, "all %d\n", n);
          }
        },
        testing::ExitedWithCode(100), "all");
  }
}

TEST(UserFile, TruncatedBelowThePositionEndsTheScan) {
  // The BBS cuts the file while the list is read: the records already read
  // are handed out, then the end test finds the position beyond the end.
  UsersFixture f(1000);
  UserFile users;
  ASSERT_EQ(OpenAndReadFirstBuffer(f, users), kUserBufferRecords);
  ASSERT_EQ(::truncate(f.dir.File("USERS.DAT").c_str(), 100 * kUserRecSize), 0);
  std::vector<std::int32_t> rest = AllCalls(users);
  EXPECT_TRUE(rest.empty());
  CloseUserFile(users);
}

TEST(UserFileDeathTest, TruncatedToACutRecordAheadIsFatal) {
  UsersFixture f(1000);
  EXPECT_EXIT(
      {
        UserFile users;
        OpenAndReadFirstBuffer(f, users);
        ::truncate(f.dir.File("USERS.DAT").c_str(), 500 * kUserRecSize + 10);
        std::size_t seen = kUserBufferRecords;
        for (auto batch = NextUsers(users); !batch.empty(); batch = NextUsers(users)) {
          seen += batch.size();
          if (seen == 500) std::fprintf(stderr, "500 whole records\n");
        }
      },
      testing::ExitedWithCode(100), "500 whole records");
}

TEST(UserFile, RecordsAppendedMeanwhileAreRead) {
  UsersFixture f(400);
  UserFile users;
  ASSERT_EQ(OpenAndReadFirstBuffer(f, users), kUserBufferRecords);
  std::string more(kUserRecSize * 2, '\0');
  more[kCallsOffset] = 7;
  more[kUserRecSize + kCallsOffset] = 8;
  f.dir.Write("USERS.DAT", f.dir.Read("USERS.DAT") + more);
  std::vector<std::int32_t> rest = AllCalls(users);
  ASSERT_EQ(rest.size(), 400 - kUserBufferRecords + 2);
  EXPECT_EQ(rest[rest.size() - 2], 7);
  EXPECT_EQ(rest.back(), 8);
  CloseUserFile(users);
}

}  // namespace
