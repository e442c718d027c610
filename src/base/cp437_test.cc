#include "base/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A byte, the glyph it shows and that glyph in UTF-8.
struct Pin {
  int byte;
  char32_t glyph;
  const char* utf8;
};

TEST(Cp437, PinsTheGlyphsWhereTablesDiffer) {
  const Pin pins[] = {
      {0x00, 0x0020, " "},          // a blank cell, never a NUL on the terminal
      {0x01, 0x263A, "\u263A"},     // the PC's control-byte symbols
      {0x07, 0x2022, "\u2022"},
      {0x0A, 0x25D9, "\u25D9"},
      {0x0D, 0x266A, "\u266A"},
      {0x10, 0x25BA, "\u25BA"},
      {0x11, 0x25C4, "\u25C4"},
      {0x1B, 0x2190, "\u2190"},
      {0x7F, 0x2302, "\u2302"},
      {0x41, 0x0041, "A"},
      {0x80, 0x00C7, "\u00C7"},
      {0x9E, 0x20A7, "\u20A7"},
      {0xB0, 0x2591, "\u2591"},     // the bar graph's characters
      {0xB2, 0x2593, "\u2593"},
      {0xDB, 0x2588, "\u2588"},
      {0xE1, 0x00DF, "\u00DF"},     // sharp s, not beta
      {0xE6, 0x00B5, "\u00B5"},
      {0xFE, 0x25A0, "\u25A0"},
      {0xFF, 0x00A0, "\u00A0"},
  };
  for (const Pin& pin : pins) {
    auto byte = static_cast<std::uint8_t>(pin.byte);
    EXPECT_EQ(Cp437Glyph(byte), pin.glyph) << "byte " << pin.byte;
    EXPECT_EQ(std::string(Cp437Utf8(byte)), pin.utf8) << "byte " << pin.byte;
  }
}

TEST(Cp437, EveryByteHasItsOwnGlyphAndMapsBack) {
  for (int b = 1; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    std::uint8_t back = 0;
    ASSERT_TRUE(Cp437FromGlyph(Cp437Glyph(byte), back)) << b;
    EXPECT_EQ(back, b) << "two bytes share a glyph";
  }
  std::uint8_t byte = 0;
  ASSERT_TRUE(Cp437FromGlyph(U' ', byte));
  EXPECT_EQ(byte, 32);  // a space is 32, not the blank 0
  EXPECT_FALSE(Cp437FromGlyph(0x20AC, byte));  // the euro sign has no byte
}

// The three results at each kind of boundary of table 3-7, with the
// length that the caller skips or reads on from.
TEST(Utf8, CompleteIncompleteOrInvalid) {
  constexpr auto kComplete = Utf8Status::kComplete;
  constexpr auto kIncomplete = Utf8Status::kIncomplete;
  constexpr auto kInvalid = Utf8Status::kInvalid;
  struct Case {
    std::string bytes;
    Utf8Status status;
    std::size_t length;
    char32_t code_point;  // when complete
  } cases[] = {
      {"A!", kComplete, 1, U'A'},
      {"\xC3\xA9x", kComplete, 2, 0xE9},
      {"\xE2\x96\x91", kComplete, 3, 0x2591},
      {"\xF0\x9F\x98\x80", kComplete, 4, 0x1F600},
      {"\xF4\x8F\xBF\xBF", kComplete, 4, 0x10FFFF},
      {"\xED\x9F\xBF", kComplete, 3, 0xD7FF},
      {"", kIncomplete, 0, 0},
      {"\xC3", kIncomplete, 1, 0},
      {"\xE2\x96", kIncomplete, 2, 0},
      {"\xF0\x9F\x98", kIncomplete, 3, 0},
      {"\x80", kInvalid, 1, 0},          // a stray continuation byte
      {"\xC0\xA0", kInvalid, 1, 0},      // overlong, two bytes
      {"\xE0\x83\x87", kInvalid, 1, 0},  // overlong, three bytes
      {"\xF0\x82\x94\x80", kInvalid, 1, 0},
      {"\xED\xA0\x80", kInvalid, 1, 0},  // a surrogate
      {"\xF4\x90\x80\x80", kInvalid, 1, 0},  // past U+10FFFF
      {"\xF5\x80", kInvalid, 1, 0},
      {"\xC3q", kInvalid, 1, 0},          // q begins the next character
      {"\xE2\x96q", kInvalid, 2, 0},
      {"\xF0\x9F\x98\xC3", kInvalid, 3, 0},
  };
  for (const Case& c : cases) {
    char32_t code_point = 0;
    std::size_t length = 99;
    EXPECT_EQ(DecodeUtf8(c.bytes, code_point, length), c.status) << testing::PrintToString(c.bytes);
    EXPECT_EQ(length, c.length) << testing::PrintToString(c.bytes);
    if (c.status == kComplete) {
      EXPECT_EQ(code_point, c.code_point) << testing::PrintToString(c.bytes);
    }
  }
  // NextUtf8 moves on only past a complete character.
  std::string text = "\xC3\xA9\xC3";
  std::size_t i = 0;
  char32_t code_point = 0;
  EXPECT_TRUE(NextUtf8(text, i, code_point));
  EXPECT_EQ(i, 2u);
  EXPECT_FALSE(NextUtf8(text, i, code_point));
  EXPECT_EQ(i, 2u);
}

}  // namespace
