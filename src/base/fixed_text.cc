/*
 * Appends text and decimal numbers to a caller's buffer, cutting what does not fit and writing no
 * terminating 0.
 */
#include "base/fixed_text.h"

void AppendText(char* buf, std::size_t size, std::size_t& n, std::string_view text) {
  for (char c : text) {
    if (n + 1 >= size) return;
    buf[n++] = c;
  }
}

void AppendDecimal(char* buf, std::size_t size, std::size_t& n, std::uint64_t value) {
  char digits[24];
  std::size_t count = 0;
  // Runs once even for 0.
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0 && n + 1 < size) buf[n++] = digits[--count];
}
