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

// Decimal with a "0" in front of a single digit: 5 -> "05", 271 -> "271".
std::string TwoDigit(unsigned value);

// Exactly width characters: text then fill (a longer text is cut).
std::string PadRight(std::string_view text, std::size_t width, char fill);

// At least width characters: fill then text, right-aligned (a longer text
// stays whole).
std::string PadLeft(std::string_view text, std::size_t width, char fill);

// count copies of ch.
std::string Replicate(char ch, std::size_t count);
