// The 8x16 VGA font the HTML pages are drawn with: 256 glyphs in code page
// 437 order, one byte a row, the leftmost pixel the high bit.
#pragma once

#include <array>
#include <cstdint>

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

using Glyph = std::array<std::uint8_t, kGlyphHeight>;

// The font embedded at build time (a PSF console font from Debian).
const std::array<Glyph, 256>& VgaFont();

inline bool GlyphPixel(const Glyph& glyph, int x, int y) {
  return (glyph[y] >> (kGlyphWidth - 1 - x)) & 1;
}
