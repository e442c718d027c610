// The grid written back as ANSI: for viewers that do not know pipe codes,
// and for the terminal preview.
#pragma once

#include <string>

#include "base/pc_colours.h"
#include "render/screen_grid.h"

// Plain ANSI in code page 437: each row's cells behind the SGR sequences
// of their attributes, the blanks at a row's end left out, rows ended by
// CR LF (a full row by the wrap alone).  Read back by InterpretBulletin it
// gives the same grid.
std::string AnsiText(const ScreenGrid& grid);

// The same, each row started by a cursor position and written whole,
// so that a reader with another idea of line ends draws the same rows.
std::string PositionedAnsiText(const ScreenGrid& grid);

// For the terminal: UTF-8 glyphs, bright colours as 90-97 (and with iCE
// colours 100-107), each row reset at its end so that no background
// reaches past the 80 columns.
std::string TerminalText(const ScreenGrid& grid, BlinkMode blink);
