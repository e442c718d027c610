// A text in its stored DOS form: one length byte, then room for N characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

template <std::size_t N>
struct ShortStr {
  std::uint8_t len;
  char chars[N];

  // The text.  A damaged length byte above N never reaches past the field.
  std::string_view View() const { return {chars, len < N ? len : N}; }
  std::string Str() const { return std::string(View()); }

  // Keeps the first N characters of text.  The bytes beyond the new length
  // keep what they held, as a record written back from memory does.
  void Assign(std::string_view text) {
    std::size_t n = text.size() < N ? text.size() : N;
    for (std::size_t i = 0; i < n; ++i) chars[i] = text[i];
    len = static_cast<std::uint8_t>(n);
  }
};

static_assert(sizeof(ShortStr<30>) == 31);
static_assert(sizeof(ShortStr<50>) == 51);
