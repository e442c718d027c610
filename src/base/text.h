// The text helpers every part of the program shares.  Texts are byte
// strings of code page 437; nothing is ever translated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Decimal text of a signed 32-bit number: "-" first when negative.
std::string LongToStr(std::int32_t value);

// Leading blanks, an optional sign, then "$" and hex digits or decimal
// digits to the end of the text.  Anything else, an empty text or a value
// outside the signed 32-bit range gives 0.
std::int32_t StrToInt(std::string_view text);

// Only a to z become A to Z.
constexpr char UpCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string UpStr(std::string_view text);

// The same text but for the case of a to z, as DOS compares names.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// UpCase on each of the eight bytes of a word at once: a to z become A to
// Z, every other byte (codes above 127 included) stays.  For the look-up of
// names that reads them eight bytes at a time.
constexpr std::uint64_t UpCaseWord(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  // With each byte's top bit cleared no sum carries into the next byte:
  // from_a gets the top bit of each byte of 'a' or more, beyond_z of each
  // byte above 'z'.  A byte in between whose top bit was clear gets 0x20
  // (0x80 >> 2, the step between the cases) flipped.
  const std::uint64_t low7 = w & ~kHigh;
  const std::uint64_t from_a = low7 + kOnes * (0x80 - 'a');
  const std::uint64_t beyond_z = low7 + kOnes * (0x80 - 'z' - 1);
  const std::uint64_t lower = from_a & ~beyond_z & ~w & kHigh;
  return w ^ (lower >> 2);
}

// Decimal with a "0" in front of a single digit: 5 -> "05", 271 -> "271".
std::string TwoDigit(unsigned value);

// Exactly width characters: text then fill (a longer text is cut).
std::string PadRight(std::string_view text, std::size_t width, char fill);

// At least width characters: fill then text, right-aligned (a longer text
// stays whole).
std::string PadLeft(std::string_view text, std::size_t width, char fill);

// count copies of ch.
std::string Replicate(char ch, std::size_t count);
