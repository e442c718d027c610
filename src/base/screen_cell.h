// One cell of a PC text screen, as the console's cell model and the
// bulletin renderer's grid both hold it.
#pragma once

#include <cstdint>

// Light grey on black, the attribute a PC screen starts with.
constexpr std::uint8_t kDefaultAttr = 0x07;

// A code page 437 character and its attribute: background * 16 +
// foreground, blink (or a bright background) in the top bit.
struct ScreenCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = kDefaultAttr;
  bool operator==(const ScreenCell&) const = default;
};
