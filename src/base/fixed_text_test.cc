/*
 * Checks that appended and kept texts are cut to their room.
 */
#include "base/fixed_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FixedText, AppendsWithinTheRoomAndKeepsAByteForTheEnd) {
  char buf[8];
  std::size_t n = 0;
  AppendText(buf, sizeof buf, n, "error ");
  AppendDecimal(buf, sizeof buf, n, 161);
  EXPECT_EQ(std::string(buf, n), "error 1");  // 7 bytes: the 8th is for the 0
  n = 0;
  AppendDecimal(buf, sizeof buf, n, 0);
  // The 0 already there leaves room for six of the twenty digits, and the leading ones are kept.
  AppendDecimal(buf, sizeof buf, n, 18446744073709551615u);
  EXPECT_EQ(std::string(buf, n), "0184467");
  n = 0;
  // With size 0 nothing may be written, not even a terminating 0.
  AppendText(buf, 0, n, "x");
  EXPECT_EQ(n, 0u);
}

TEST(FixedText, KeepTextCutsToTheRoom) {
  char room[4];
  KeepText("C:\\QUORVA", room);
  EXPECT_STREQ(room, "C:\\");
  KeepText("", room);
  EXPECT_STREQ(room, "");
  KeepText("ab", room);
  EXPECT_STREQ(room, "ab");
}

}  // namespace
