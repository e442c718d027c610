// The 16 colours of the PC text screen and how an attribute byte is drawn:
// shared by the terminal, which shows the console, and the bulletin renderer.
#pragma once

#include <cstdint>

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// PC colour numbers 0..15 (blue-green-red bits, then bright) as a VGA
// card shows them; 6 is brown, not dark yellow.
constexpr Rgb kPcPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// PC colour numbers are blue-green-red, ANSI ones red-green-blue; the
// table is its own inverse.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// How the blink bit is shown: as blinking text, or (iCE colours) as the
// bright half of the background palette.
enum class BlinkMode : std::uint8_t { kBlink, kIceColours };

struct CellColours {
  int fg;      // 0..15
  int bg;      // 0..15 (8..15 only with iCE colours)
  bool blink;  // the foreground blinks
};

constexpr CellColours ColoursOf(std::uint8_t attr, BlinkMode mode) {
  bool blink_bit = (attr & 0x80) != 0;
  int bg = (attr >> 4) & 0x07;
  if (mode == BlinkMode::kIceColours) return {attr & 0x0F, bg + (blink_bit ? 8 : 0), false};
  return {attr & 0x0F, bg, blink_bit};
}
