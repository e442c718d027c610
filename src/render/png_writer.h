// The grid as a PNG picture, drawn cell by cell in the same 8x16 VGA font
// as the HTML pages (vga_font.h): 640 pixels wide with 8-pixel cells, 720
// with the 9-pixel cells of a VGA card, each pixel doubled at scale 2 for
// high-density screens.
#pragma once

#include <string>

#include "base/pc_colours.h"
#include "render/screen_grid.h"

enum class CellWidth : std::uint8_t { kEight = 8, kNine = 9 };

// The PNG file's bytes (16 colours, the PC palette); false with a message
// when the scale is not 1 or 2 or the picture cannot be compressed.  An
// empty grid is drawn as one blank row.  Blinking text is drawn as it
// shows when it is on; with iCE colours the blink bit brightens the
// background.  In 9-pixel cells the ninth column repeats the eighth for
// the line-drawing characters C0 to DF, so that their lines join, and is
// background for every other character, as a VGA card draws it.
bool PngPicture(const ScreenGrid& grid, BlinkMode blink, CellWidth width, int scale,
                std::string& png, std::string& error);
