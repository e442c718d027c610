#include "render/vga_font.h"

#include <cstddef>
#include <cstdlib>
#include <cstdio>

extern const unsigned char kVgaFontPsf[];
extern const std::size_t kVgaFontPsfSize;

namespace {

// PSF version 1: magic 36 04, mode, bytes per glyph; version 2: a 32-byte
// header with the glyph count, size and height.
std::array<Glyph, 256> LoadFont() {
  const unsigned char* p = kVgaFontPsf;
  std::size_t glyphs_at = 0, glyph_bytes = 0, count = 0;
  auto u32 = [p](std::size_t at) {
    return static_cast<std::size_t>(p[at] | p[at + 1] << 8 | p[at + 2] << 16 | p[at + 3] << 24);
  };
  if (kVgaFontPsfSize >= 4 && p[0] == 0x36 && p[1] == 0x04) {
    glyphs_at = 4;
    glyph_bytes = p[3];
    count = (p[2] & 1) ? 512 : 256;
  } else if (kVgaFontPsfSize >= 32 && u32(0) == 0x864AB572u && u32(24) == kGlyphHeight &&
             u32(28) == kGlyphWidth) {
    glyphs_at = u32(8);
    count = u32(16);
    glyph_bytes = u32(20);
  }
  // Built in at configure time, so a wrong font is a build fault.
  if (glyph_bytes != kGlyphHeight || count < 256 || glyphs_at + 256 * glyph_bytes > kVgaFontPsfSize) {
    std::fputs("the embedded console font is not an 8x16 font of 256 glyphs\n", stderr);
    std::abort();
  }
  std::array<Glyph, 256> font{};
  for (int g = 0; g < 256; ++g)
    for (int y = 0; y < kGlyphHeight; ++y) font[g][y] = p[glyphs_at + g * glyph_bytes + y];
  return font;
}

}  // namespace

const std::array<Glyph, 256>& VgaFont() {
  static const std::array<Glyph, 256> font = LoadFont();
  return font;
}
