/*
 * Converts integers to and from text, and pads, repeats, upper-cases and compares strings. Each
 * function works from its arguments alone, and the two that ignore case both go through UpCase.
 */
#include "base/text.h"

#include <cstdint>

std::string LongToStr(std::int32_t value) { return std::to_string(value); }

// Reads leading spaces, one sign, then "$" for hexadecimal, in that order: "-$10" gives -16. Text
// with no digits, a stray character (even a trailing space) or a value out of range gives 0, the
// same as a real zero.
std::int32_t StrToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  unsigned base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i >= text.size()) return 0;
  // Accumulate the magnitude; one more than INT32_MAX is allowed for "-".
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return 0;
    }
    magnitude = magnitude * base + digit;
    // Tested after each digit, so the 64-bit magnitude cannot overflow however long the text is.
    if (magnitude > limit) return 0;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::string UpStr(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpCase(c);
  return out;
}

std::string TwoDigit(unsigned value) {
  std::string s = std::to_string(value);
  return s.size() == 1 ? "0" + s : s;
}

// Cuts text longer than width, so the result is exactly width long; PadLeft returns longer text
// whole.
std::string PadRight(std::string_view text, std::size_t width, char fill) {
  std::string out(text.substr(0, width));
  out.append(width - out.size(), fill);
  return out;
}

std::string PadLeft(std::string_view text, std::size_t width, char fill) {
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), fill) + std::string(text);
}

std::string Replicate(char ch, std::size_t count) {
  return std::string(count, ch);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpCase(a[i]) != UpCase(b[i])) return false;
  return true;
}
