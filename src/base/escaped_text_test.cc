#include "base/escaped_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EscapedText, ControlsShownAndTextKept) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"C:\\QUORVA\\DATA\\", "C:\\QUORVA\\DATA\\"},
      {"\x1b]2;PWNED\x07X\\", "\\x1b]2;PWNED\\x07X\\"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},
      {"del\x7f", "del\\x7f"},
      {"bj\xc3\xb6rn", "bj\xc3\xb6rn"},          // UTF-8 letters pass
      {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},       // C1 CSI in UTF-8
      {"\x9b" "31m", "\\x9b31m"},                // a stray 8-bit CSI
      {"\xe1\xa0", "\xe1\xa0"},                  // CP437 letters pass
      {"\xc2", "\xc2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapedText(c.in), c.want) << c.in;
    char buf[64];
    std::size_t n = AppendEscaped(buf, sizeof buf, 0, c.in);
    EXPECT_EQ(std::string(buf, n), c.want) << c.in;
  }
}

TEST(EscapedText, FixedRoomCutsWholeEscapes) {
  char buf[8] = {};
  std::size_t n = AppendEscaped(buf, sizeof buf, 2, "ab\x1b\x1b");
  // Two bytes kept before, "ab" fits, one escape of four would reach the
  // last byte, which stays for the terminating 0.
  EXPECT_EQ(n, 4u);
  n = AppendEscaped(buf, sizeof buf, 0, "abc\x1b");
  EXPECT_EQ(std::string(buf, n), "abc\\x1b");
  EXPECT_EQ(AppendEscaped(buf, 0, 0, "x"), 0u);
}

}  // namespace
