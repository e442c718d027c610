/*
 * Feeds byte strings to the interpreter and checks the grid that comes back. Most behaviour sits
 * in one table, where a case gives the input, the exact number of rows and a few cells worth
 * looking at. The loop checks the grid's size first, because the cell lookups after it are not
 * bounds-checked. Two shorter tests cover cursor positions far past the last row and input that
 * draws nothing.
 */
#include "render/screen_grid.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A cell expected at a row and column.
struct CellAt {
  // Counted from 0, while cursor sequences count from 1: ESC[3;5H is row 2, column 4.
  int row, col;
  char ch;
  // Foreground in the low four bits, background times 16, plus 0x80 for blink: 0x1C is colour 12
  // on 1.
  int attr;
};

struct GridCase {
  const char* name;
  std::string bytes;
  // One more than the lowest row drawn; line breaks after it do not count.
  int rows;
  // Only the cells listed are compared, so a case lists those its input could get wrong.
  std::vector<CellAt> cells;
};

TEST(InterpretBulletin, TablesOfBytes) {
  // Later characters may overwrite earlier ones. In the up, down, forward, back case C, E and F
  // all land on row 1, column 7, so only F is expected; in the edges case D replaces B at column
  // 79. Reverse swaps the two colours before bright is added, so bright stays with the foreground:
  // E with colour 2 on 0 gives 0x28.
  const GridCase cases[] = {
      {"plain text", "AB", 1, {{0, 0, 'A', 0x07}, {0, 1, 'B', 0x07}, {0, 2, ' ', 0x07}}},
      {"pipe foreground and background", "|12A|17B|00C", 1,
       {{0, 0, 'A', 0x0C}, {0, 1, 'B', 0x1C}, {0, 2, 'C', 0x10}}},
      {"pipe codes 15 and 23", "|15|23X", 1, {{0, 0, 'X', 0x7F}}},
      {"other pipes are characters", "|24|x|9", 1,
       {{0, 0, '|', 7}, {0, 1, '2', 7}, {0, 2, '4', 7}, {0, 3, '|', 7}, {0, 4, 'x', 7},
        {0, 5, '|', 7}, {0, 6, '9', 7}}},
      {"pipe at the end", "A|", 1, {{0, 1, '|', 7}}},
      {"pipe code in the last three bytes", "A|12", 1, {{0, 0, 'A', 7}, {0, 1, ' ', 7}}},
      {"SGR colours", "\x1b[31;44mA\x1b[1mB\x1b[22mC\x1b[39mD\x1b[49mE", 1,
       {{0, 0, 'A', 0x14}, {0, 1, 'B', 0x1C}, {0, 2, 'C', 0x14}, {0, 3, 'D', 0x17},
        {0, 4, 'E', 0x07}}},
      {"SGR blink, reverse and reset", "\x1b[5;32mA\x1b[25mB\x1b[7mC\x1b[27mD\x1b[1;7mE\x1b[0mF\x1b[mG", 1,
       {{0, 0, 'A', 0x82}, {0, 1, 'B', 0x02}, {0, 2, 'C', 0x20}, {0, 3, 'D', 0x02},
        {0, 4, 'E', 0x28}, {0, 5, 'F', 0x07}, {0, 6, 'G', 0x07}}},
      {"every SGR colour number", "\x1b[30m0\x1b[34m1\x1b[32m2\x1b[36m3\x1b[31m4\x1b[35m5\x1b[33m6\x1b[37m7\x1b[47m8", 1,
       {{0, 0, '0', 0x00}, {0, 1, '1', 0x01}, {0, 2, '2', 0x02}, {0, 3, '3', 0x03},
        {0, 4, '4', 0x04}, {0, 5, '5', 0x05}, {0, 6, '6', 0x06}, {0, 7, '7', 0x07},
        {0, 8, '8', 0x77}}},
      {"pipe code keeps SGR blink", "\x1b[5m|09A", 1, {{0, 0, 'A', 0x89}}},
      {"cursor position and HVP", "\x1b[3;5HA\x1b[1;2fB\x1b[HC", 3,
       {{2, 4, 'A', 7}, {0, 1, 'B', 7}, {0, 0, 'C', 7}}},
      {"cursor up, down, forward, back", "\x1b[3BA\x1b[2AB\x1b[5CC\x1b[3DD\x1b[CE\x1b[DF", 4,
       {{3, 0, 'A', 7}, {1, 1, 'B', 7}, {1, 5, 'D', 7}, {1, 7, 'F', 7}}},
      {"cursor moves stop at the edges", "\x1b[9AA\x1b[99CB\x1b[99DC\x1b[1;999HD", 2,
       {{0, 0, 'A', 7}, {1, 0, 'C', 7}, {0, 79, 'D', 7}}},
      {"save and restore", "AB\x1b[s\r\nCD\x1b[uE", 2,
       {{0, 2, 'E', 7}, {1, 0, 'C', 7}, {1, 1, 'D', 7}}},
      {"erase display starts over", "XYZ\r\n\x1b[2JA", 1, {{0, 0, 'A', 7}, {0, 1, ' ', 7}}},
      {"erase line to the end", "ABCD\x1b[2D\x1b[44m\x1b[K", 1,
       {{0, 1, 'B', 0x07}, {0, 2, ' ', 0x17}, {0, 79, ' ', 0x17}}},
      {"erase line to the cursor and whole", "ABCD\x1b[2D\x1b[1K\r\nEF\x1b[2K", 2,
       {{0, 0, ' ', 7}, {0, 2, ' ', 7}, {0, 3, 'D', 7}, {1, 0, ' ', 7}, {1, 1, ' ', 7}}},
      {"unknown sequences skipped whole", "\x1b[?25lA\x1b[2;3rB\x1b[=7hC\x1b]0;title\aD\x1b(BE\x1b[1 qF", 1,
       {{0, 0, 'A', 7}, {0, 1, 'B', 7}, {0, 2, 'C', 7}, {0, 3, 'D', 7}, {0, 4, 'E', 7},
        {0, 5, 'F', 7}}},
      {"a broken sequence ends before the breaking byte", "\x1b[12\r\nA", 2, {{1, 0, 'A', 7}}},
      {"CR and LF", "AB\rC\nD\r\nE", 3, {{0, 0, 'C', 7}, {0, 1, 'B', 7}, {1, 0, 'D', 7}, {2, 0, 'E', 7}}},
      {"TAB to the next multiple of 8", "A\tB\t\tC", 1, {{0, 8, 'B', 7}, {0, 24, 'C', 7}}},
      {"TAB past the last stop wraps", std::string(75, '.') + "\tX", 2, {{1, 0, 'X', 7}}},
      {"wrap after column 80", std::string(80, '.') + "X", 2, {{0, 79, '.', 7}, {1, 0, 'X', 7}}},
      {"control bytes are characters", std::string("\x01\x10\x7f\xdb", 4), 1,
       {{0, 0, '\x01', 7}, {0, 1, '\x10', 7}, {0, 2, '\x7f', 7}, {0, 3, '\xdb', 7}}},
      {"byte 26 ends the file", std::string("A\x1aSAUCE00 title\r\nmore", 20), 1,
       {{0, 0, 'A', 7}, {0, 1, ' ', 7}}},
      {"rows end with the lowest drawn", "A\r\n\r\n", 1, {{0, 0, 'A', 7}}},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenGrid grid = InterpretBulletin(c.bytes);
    // A failure here ends the whole test, later cases included, since a wrong size would let At
    // read outside the cells.
    ASSERT_EQ(grid.rows, c.rows);
    ASSERT_EQ(grid.cells.size(), static_cast<std::size_t>(c.rows) * kGridColumns);
    for (const CellAt& cell : c.cells) {
      SCOPED_TRACE(testing::Message() << "row " << cell.row << " col " << cell.col);
      // The cast matters for bytes such as 0xDB, which is negative where char is signed and would
      // not equal the stored 219.
      EXPECT_EQ(grid.At(cell.row, cell.col).ch, static_cast<std::uint8_t>(cell.ch));
      EXPECT_EQ(grid.At(cell.row, cell.col).attr, cell.attr);
    }
  }
}

TEST(InterpretBulletin, FarCursorPositionsAreBounded) {
  // The parameter is capped at 99999 while it is read, then the row at 5000, so A lands on row
  // 4999. The move down stops at row 5000, one past the last row kept, where B is dropped.
  ScreenGrid grid = InterpretBulletin("\x1b[999999;1HA\x1b[999999BB");
  EXPECT_EQ(grid.rows, kGridMaxRows);
  EXPECT_EQ(grid.At(kGridMaxRows - 1, 0).ch, 'A');
}

TEST(InterpretBulletin, EmptyAndOnlyControls) {
  EXPECT_EQ(InterpretBulletin("").rows, 0);
  // Colour codes and line breaks move the state without adding rows, and a lone ESC at the end is
  // consumed without drawing.
  EXPECT_EQ(InterpretBulletin("\x1b[31m|12\r\n\x1b").rows, 0);
}

}  // namespace
