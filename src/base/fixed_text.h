// Texts built in rooms of fixed size, without allocating: the fatal exit
// and the records of failed calls use them, where nothing may allocate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Appends text to buf from n on, never past size - 1, so a terminating 0
// always fits; n moves past what was appended.
void AppendText(char* buf, std::size_t size, std::size_t& n, std::string_view text);

// The same with the decimal digits of value.
void AppendDecimal(char* buf, std::size_t size, std::size_t& n, std::uint64_t value);

// As much of text as fits in room, and a terminating 0.
template <std::size_t kRoom>
void KeepText(std::string_view text, char (&room)[kRoom]) {
  static_assert(kRoom > 0);
  const std::size_t n = text.size() < kRoom ? text.size() : kRoom - 1;
  text.copy(room, n);
  room[n] = '\0';
}
