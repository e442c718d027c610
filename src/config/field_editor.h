// The one-line field editor the configuration screen opens over a value.
#pragma once

#include <string>
#include <string_view>

// Edits a text in the cells (column, row) .. (column + width - 1, row),
// drawn in dark grey on light grey.  Typed characters are inserted while the
// text is shorter than maximum (a to z upper-cased); Enter, Esc, F2, Up,
// PgUp, Down and PgDn end the edit and return the edited text, Esc as well.
// The initial text is taken whole (up to 255 characters), even when it is
// longer than maximum.  Draws only with PutCells and MoveCursor.
std::string EditField(int column, int row, int width, int maximum,
                      std::string_view initial);
