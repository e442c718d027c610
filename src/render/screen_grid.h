// A bulletin as a PC screen shows it: rows of 80 cells, each a code page
// 437 character and a PC attribute byte (bits 0-3 the foreground colour,
// 4-6 the background, 7 blink).  Every writer of render/ draws from it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/screen_cell.h"

constexpr int kGridColumns = 80;
// A cursor position far down (ESC[99999H) draws no further than this.
constexpr int kGridMaxRows = 5000;


struct ScreenGrid {
  int rows = 0;                   // rows filled, top to the lowest drawn
  std::vector<ScreenCell> cells;  // rows * kGridColumns, row after row

  const ScreenCell& At(int row, int col) const { return cells[row * kGridColumns + col]; }
};

// Interprets the bytes as the BBS shows them to a caller: the pipe colour
// codes |00 to |15 (foreground) and |16 to |23 (background), the ANSI
// sequences ANSI editors write (colours, cursor moves, erase display and
// line, save and restore), CR, LF, TAB, and byte 26 as the end of the
// file.  Other escape sequences are skipped whole; every other byte is a
// character.
ScreenGrid InterpretBulletin(std::string_view bytes);
