/*
 * Pins the text helpers and the fixed-size string to literal results. Number parsing runs from a
 * table, and the eight-byte upper-casing is compared with the one-byte form, which serves as its
 * reference. The tests share no state, so their order does not matter.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <climits>

#include "base/short_str.h"

namespace {

// 0 is both a real result and the answer to bad input. "$80000000" is 2147483648, one past the
// maximum, so it must give 0 and not wrap to INT32_MIN.
TEST(StrToInt, DecimalHexSignsAndRange) {
  struct Case {
    const char* text;
    std::int32_t want;
  } cases[] = {
      {"15", 15},       {"  7", 7},          {"+3", 3},
      {"-1", -1},       {"$1f", 31},         {"$FF", 255},
      {"-$10", -16},    {"", 0},             {"   ", 0},
      {"7 ", 0},        {"1a", 0},           {"$", 0},
      {"-", 0},         {"$g", 0},           {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},            {"2147483648", 0},
      {"$80000000", 0}, {"99999999999999999999", 0},
      {"\t5", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToInt(c.text), c.want) << "'" << c.text << "'";
}

TEST(TextHelpers, Basics) {
  EXPECT_EQ(LongToStr(0), "0");
  EXPECT_EQ(LongToStr(-42), "-42");
  // This value has no positive counterpart in 32 bits, so a plain negation before taking digits
  // would overflow.
  EXPECT_EQ(LongToStr(INT32_MIN), "-2147483648");
  EXPECT_EQ(UpStr("abz AZ \x82\xe1{"), "ABZ AZ \x82\xe1{");
  EXPECT_EQ(TwoDigit(5), "05");
  EXPECT_EQ(TwoDigit(16), "16");
  EXPECT_EQ(TwoDigit(271), "271");
  EXPECT_EQ(PadRight("abc", 5, '.'), "abc..");
  EXPECT_EQ(PadRight("abcdefg", 3, '.'), "abc");
  EXPECT_EQ(PadLeft("35", 3, ' '), " 35");
  EXPECT_EQ(PadLeft("7", 3, '0'), "007");
  EXPECT_EQ(PadLeft("1234", 3, '0'), "1234");
  EXPECT_EQ(Replicate('\xb2', 3), "\xb2\xb2\xb2");
  EXPECT_EQ(Replicate('x', 0), "");
}

// The word-at-a-time form must agree with UpCase on every byte, in every
// one of the eight places, whatever its neighbours hold.
TEST(TextHelpers, UpCaseWordIsUpCaseOnEachByte) {
  for (int b = 0; b < 256; ++b) {
    for (int place = 0; place < 8; ++place) {
      for (std::uint64_t around : {0x0000000000000000ull, 0xFFFFFFFFFFFFFFFFull,
                                   0x6161616161616161ull, 0x7F80DF5A7B607A41ull}) {
        const int shift = 8 * place;
        // Clears one byte, then puts b there: place 2 shifts by 16 and replaces bits 16 to 23.
        const std::uint64_t w = (around & ~(0xFFull << shift)) |
                                (static_cast<std::uint64_t>(b) << shift);
        const std::uint64_t got = UpCaseWord(w);
        // The neighbours are checked too, so a carry out of the changed byte shows up.
        for (int i = 0; i < 8; ++i) {
          const char in = static_cast<char>(w >> (8 * i));
          ASSERT_EQ(static_cast<unsigned char>(got >> (8 * i)),
                    static_cast<unsigned char>(UpCase(in)))
              << "byte " << b << " at " << place << ", byte " << i << " of " << std::hex << w;
        }
      }
    }
  }
}

TEST(ShortStr, StoredForm) {
  ShortStr<5> s{};
  s.Assign("abcdefgh");
  EXPECT_EQ(s.len, 5);
  EXPECT_EQ(s.View(), "abcde");
  s.Assign("xy");
  // The bytes beyond the new length keep what they held.
  EXPECT_EQ(s.len, 2);
  // Reads the array directly because View stops at the length: "xy" replaced only "ab".
  EXPECT_EQ(std::string(s.chars, 5), "xycde");
  s.len = 200;  // a damaged length byte never reaches past the field
  EXPECT_EQ(s.View(), "xycde");
}

TEST(TextHelpers, SameIgnoringCaseOnlyForAToZ) {
  EXPECT_TRUE(SameIgnoringCase("users.dat", "USERS.DAT"));
  EXPECT_TRUE(SameIgnoringCase("", ""));
  EXPECT_FALSE(SameIgnoringCase("USERS.DAT", "USERS.DA"));
  EXPECT_FALSE(SameIgnoringCase("\x84", "\x8e"));  // CP437 a-umlaut, A-umlaut
  // These codes, 0x5B and 0x7B, differ by 0x20 just as letter cases do, so ignoring that bit alone
  // would match them wrongly.
  EXPECT_FALSE(SameIgnoringCase("[", "{"));
}

}  // namespace
