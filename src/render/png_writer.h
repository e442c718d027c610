// The grid as a PNG picture in libansilove's 8x16 VGA font: 640 pixels
// wide with 8-pixel cells, 720 with the 9-pixel cells of a VGA card.
#pragma once

#include <string>

#include "base/pc_colours.h"
#include "render/screen_grid.h"

enum class CellWidth : std::uint8_t { kEight = 8, kNine = 9 };

// The PNG file's bytes; false with a message when libansilove fails.  An
// empty grid is drawn as one blank row.
bool PngPicture(const ScreenGrid& grid, BlinkMode blink, CellWidth width, std::string& png,
                std::string& error);
