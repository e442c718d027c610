// The codes ReadKey gives for keys: the character keys without a glyph by
// their character code, the keys without a character as 0 and then one of
// the PC scan codes below.
#pragma once

#include <cstdint>

// The character keys without a glyph.
namespace chars {
constexpr std::uint8_t kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;
}  // namespace chars

// PC scan codes of the keys without a character.
namespace scan {
constexpr std::uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63,
                       kF6 = 64, kF7 = 65, kF8 = 66, kF9 = 67, kF10 = 68,
                       kF11 = 133, kF12 = 134;
constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75,
                       kRight = 77, kEnd = 79, kDown = 80, kPgDn = 81,
                       kIns = 82, kDel = 83;
}  // namespace scan
