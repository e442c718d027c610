// The cell model on the memory console.
#include "console/console.h"
#include "support/memory_console.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace {

// Columns and rows count from 1 as in the console's own calls, the array from 0. Nothing is
// checked, so callers must stay within 1 to 80 and 1 to 25.
ScreenCell Cell(int column, int row) {
  return ConsoleScreen().cells[row - 1][column - 1];
}

// The characters of one row, trailing blanks removed.
std::string RowText(int row) {
  std::string text;
  for (int c = 1; c <= kScreenColumns; ++c) text += static_cast<char>(Cell(c, row).ch);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the result is empty. Only
  // spaces are cut; a 0 byte counts as text.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

void ExpectCursor(int column, int row) {
  EXPECT_EQ(ConsoleScreen().column, column);
  EXPECT_EQ(ConsoleScreen().row, row);
}

TEST(ConsoleModel, StartsBlankInAttributeSevenAtTopLeft) {
  // The model and ConsoleAttr are shared by the whole program, so a test starts the console anew
  // before it relies on either.
  StartMemoryConsole("");
  EXPECT_EQ(ConsoleAttr, 7);
  ExpectCursor(1, 1);
  for (int r = 1; r <= kScreenRows; ++r) {
    EXPECT_EQ(RowText(r), "");
    // RowText shows no attributes, so the last column is checked for its own.
    EXPECT_EQ(Cell(80, r).attr, 7);
  }
}

TEST(ConsoleModel, WriteTextStoresBytesInConsoleAttr) {
  StartMemoryConsole("");
  ConsoleAttr = 0x1E;
  WriteText("Hi");
  // The attribute counts at the time of writing: H and i must keep 0x1E after this change.
  ConsoleAttr = 0x83;
  WriteText("!");
  EXPECT_EQ(Cell(1, 1).ch, 'H');
  EXPECT_EQ(Cell(1, 1).attr, 0x1E);
  EXPECT_EQ(Cell(2, 1).attr, 0x1E);
  EXPECT_EQ(Cell(3, 1).ch, '!');
  EXPECT_EQ(Cell(3, 1).attr, 0x83);
  EXPECT_EQ(Cell(4, 1).attr, 7);  // untouched
  ExpectCursor(4, 1);
}

// The four acting bytes, and the neighbours that must not act.
struct ControlCase {
  const char* name;
  std::string text;
  int column, row;           // cursor afterwards
  std::string row1, row2;    // rows 1 and 2 afterwards
  int bells;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

class ConsoleControlBytes : public testing::TestWithParam<ControlCase> {};

TEST_P(ConsoleControlBytes, ActOnTheModel) {
  const ControlCase& c = GetParam();
  StartMemoryConsole("");
  WriteText(c.text);
  ExpectCursor(c.column, c.row);
  EXPECT_EQ(RowText(1), c.row1);
  EXPECT_EQ(RowText(2), c.row2);
  EXPECT_EQ(MemoryConsoleBells(), c.bells);
}

// In the first backspace case "abc" leaves the cursor at column 4, two steps back reach column 2,
// and X replaces the b, which ends at column 3. In the line feed case d lands in column 4 of row
// 2, hence three blanks before it. The last case gives its length of 5, because the literal begins
// with a 0 that would otherwise end it.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleControlBytes,
    testing::Values(
        ControlCase{"Bell", "ab\acd", 5, 1, "abcd", "", 1},
        ControlCase{"BackspaceMovesLeftWithoutErasing", "abc\b\bX", 3, 1,
                    "aXc", "", 0},
        ControlCase{"BackspaceStopsAtColumnOne", "a\b\b\bX", 2, 1, "X", "", 0},
        ControlCase{"LineFeedKeepsTheColumn", "abc\nd", 5, 2, "abc", "   d", 0},
        ControlCase{"CarriageReturnToColumnOne", "abc\rX", 2, 1, "Xbc", "", 0},
        ControlCase{"CrLf", "ab\r\ncd", 3, 2, "ab", "cd", 0},
        ControlCase{"ZeroEscTabAndDelShowGlyphs", std::string("\0\x1b\t\x7f\x0c", 5),
                    6, 1, std::string("\0\x1b\t\x7f\x0c", 5), "", 0}),
    [](const testing::TestParamInfo<ControlCase>& info) {
      // The name becomes part of the test's name, so it must be unique and made of letters, digits
      // or underscores.
      return std::string(info.param.name);
    });

TEST(ConsoleModel, WriteLineIsCrLf) {
  StartMemoryConsole("");
  WriteText("abc");
  WriteLine();
  ExpectCursor(1, 2);
  EXPECT_EQ(RowText(1), "abc");
}

TEST(ConsoleModel, WrapsAfterColumnEighty) {
  StartMemoryConsole("");
  // 79 characters fill columns 1 to 79 and leave the cursor on column 80 without a wrap.
  WriteText(std::string(79, 'x'));
  ExpectCursor(80, 1);
  WriteText("Y");
  ExpectCursor(1, 2);  // the wrap happens at once, not at the next byte
  EXPECT_EQ(Cell(80, 1).ch, 'Y');
  WriteText("Z");
  EXPECT_EQ(Cell(1, 2).ch, 'Z');
  // A backspace right after the wrap does not go back up.
  StartMemoryConsole("");
  WriteText(std::string(80, 'x') + "\b");
  ExpectCursor(1, 2);
}

TEST(ConsoleModel, ScrollsFromRowTwentyFiveWithBlankBottomRowInConsoleAttr) {
  StartMemoryConsole("");
  for (int r = 1; r <= kScreenRows; ++r) {
    WriteText(std::string(1, static_cast<char>('A' + r - 1)));
    // No new line after row 25, as that would already scroll; the rows now hold A to Y.
    if (r < kScreenRows) WriteLine();
  }
  ExpectCursor(2, 25);
  EXPECT_EQ(RowText(1), "A");
  // Changed only now, so that the row the scroll brings in can be told from the older rows in
  // attribute 7.
  ConsoleAttr = 0x4F;
  WriteText("\n");  // line feed on row 25
  ExpectCursor(2, 25);
  EXPECT_EQ(RowText(1), "B");
  EXPECT_EQ(RowText(24), "Y");
  EXPECT_EQ(RowText(25), "");
  for (int c = 1; c <= kScreenColumns; ++c) EXPECT_EQ(Cell(c, 25).attr, 0x4F);
  EXPECT_EQ(Cell(1, 24).attr, 7);  // scrolled rows keep their attributes
}

TEST(ConsoleModel, WrapOnTheLastRowScrolls) {
  StartMemoryConsole("");
  MoveCursor(1, 25);
  WriteText("top");
  MoveCursor(80, 25);
  ConsoleAttr = 0x12;
  WriteText("!>");
  ExpectCursor(2, 25);
  // "top" fills columns 1 to 3 and the exclamation mark column 80, which leaves 76 blanks between.
  // Storing the mark wraps and scrolls at once, so all of it is now on row 24.
  EXPECT_EQ(RowText(24), "top" + std::string(76, ' ') + "!");
  EXPECT_EQ(Cell(1, 25).ch, '>');
  // The > touched column 1 only, so this attribute comes from the blank row that the scroll made.
  EXPECT_EQ(Cell(80, 25).attr, 0x12);
}

TEST(ConsoleModel, ClearScreenBlanksInConsoleAttrAndHomesTheCursor) {
  StartMemoryConsole("");
  // Text on two rows and a cursor away from the corner, so that clearing one row or leaving the
  // cursor would show.
  WriteText("junk\r\nmore");
  ConsoleAttr = 0x09;
  ClearScreen();
  ExpectCursor(1, 1);
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      // ASSERT stops at the first wrong cell; EXPECT could report each of the 2000 cells.
      ASSERT_EQ(Cell(c, r).ch, ' ');
      ASSERT_EQ(Cell(c, r).attr, 0x09);
    }
  }
}

TEST(ConsoleModel, MoveCursorOffTheScreenIsIgnored) {
  StartMemoryConsole("");
  MoveCursor(80, 25);
  ExpectCursor(80, 25);
  // From (80, 25) a clamped move would show as well: (81, 5) would end at (80, 5) and (5, 26) at
  // (5, 25).
  for (auto [c, r] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}, {-1, -1}}) {
    MoveCursor(c, r);
    ExpectCursor(80, 25);
  }
  MoveCursor(1, 1);
  ExpectCursor(1, 1);
}

TEST(ConsoleModel, PutCellsStoresPlainGlyphsWithoutMovingTheCursor) {
  StartMemoryConsole("");
  MoveCursor(10, 3);
  // Differs from the attribute passed to PutCells, which is the one that must end up in the cells.
  ConsoleAttr = 0x1F;
  PutCells(78, 4, std::string("a\r\n\b\a\0", 6), 0x78);
  ExpectCursor(10, 3);
  EXPECT_EQ(MemoryConsoleBells(), 0);
  const std::string expected("a\r\n\b\a\0", 6);
  for (int i = 0; i < 6; ++i) {
    // The run goes on in the next row: i from 0 to 2 gives columns 78 to 80 of row 4, i from 3 to
    // 5 columns 1 to 3 of row 5.
    int column = 78 + i > 80 ? 78 + i - 80 : 78 + i;
    int row = 78 + i > 80 ? 5 : 4;
    EXPECT_EQ(Cell(column, row).ch, static_cast<std::uint8_t>(expected[i]));
    EXPECT_EQ(Cell(column, row).attr, 0x78);
  }
  EXPECT_EQ(Cell(4, 5).attr, 7);
}

TEST(ConsoleModel, PutCellsStopsAtTheEndOfTheScreen) {
  StartMemoryConsole("");
  WriteText("keep");
  // Only two cells are left from column 79 of the last row, so z has no place and is dropped.
  PutCells(79, 25, "xyz", 0x20);
  EXPECT_EQ(Cell(79, 25).ch, 'x');
  EXPECT_EQ(Cell(80, 25).ch, 'y');
  EXPECT_EQ(RowText(1), "keep");  // nothing scrolled, nothing wrapped to the top
  ExpectCursor(5, 1);
  // A start off the screen, here column 0 and then row 26, must not be moved to a cell in row 1.
  PutCells(0, 1, "no", 0x20);
  PutCells(1, 26, "no", 0x20);
  EXPECT_EQ(RowText(1), "keep");
}

TEST(ConsoleModel, ReadKeyCodeGivesTheKeysThenThrowsWhenTheyRunOut) {
  // The length keeps the 0 in the string; 0 and then 0x48, which is 72, are the two codes of the
  // Up key.
  StartMemoryConsole(std::string("a\0\x48\x1b", 4));
  EXPECT_EQ(ReadKeyCode(), 'a');
  EXPECT_EQ(ReadKeyCode(), 0);
  EXPECT_EQ(ReadKeyCode(), 72);
  EXPECT_EQ(ReadKeyCode(), 27);
  EXPECT_THROW(ReadKeyCode(), KeysExhausted);
}

TEST(ConsoleModel, TooSmallFollowsTheMemoryConsoleSize) {
  StartMemoryConsole("");
  int columns = 0, rows = 0;
  EXPECT_FALSE(ConsoleTooSmall(columns, rows, kScreenRows));
  // Wide enough but one row short of 25: a single short dimension is enough to be too small.
  SetMemoryConsoleSize(132, 24);
  EXPECT_TRUE(ConsoleTooSmall(columns, rows, kScreenRows));
  EXPECT_EQ(columns, 132);
  EXPECT_EQ(rows, 24);
  // A new start must also undo the size set above.
  StartMemoryConsole("");
  EXPECT_FALSE(ConsoleTooSmall(columns, rows, kScreenRows));
}

}  // namespace
