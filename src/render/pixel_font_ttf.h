// The VGA font as a TrueType font whose outlines are its pixels, so that a
// browser at 16 px draws every glyph on the pixel grid, 8x16 cells that
// touch: line-drawing and block characters join as on a PC screen.
#pragma once

#include <string>

// The font file (about 25 KB): every code page 437 glyph under its Unicode
// code point (the table of base/cp437.h), advance 8 px, ascent 12 px,
// descent 4 px at font-size 16px.
std::string PixelFontTtf();
