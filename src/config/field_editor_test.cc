/*
 * Runs the field editor on scripted keys and checks the text it returns, the keys it leaves
 * unread, and the cells and cursor it leaves behind. Key constants are byte strings that the cases
 * join into one script. The script must reach the memory console before the editor starts, since
 * the editor takes its keys from ReadKeyCode. One table drives the tests of returned text and
 * another the tests of drawing, which read the result back from the console's global cell model
 * and ConsoleAttr.
 */
#include "config/field_editor.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <string>

#include "console/console.h"
#include "support/memory_console.h"

namespace {

// Builds the two bytes that ReadKeyCode hands out for a key without a character: 0, then the scan
// code. The braces make a two-character string, so the zero byte is kept; Scan(71) is the bytes 0
// and 71.
std::string Scan(int code) { return std::string{'\0', static_cast<char>(code)}; }

// These are std::string, not char pointers, so that joining them with + keeps the zero bytes
// inside the scan keys.
const std::string kEnter = "\r", kEsc = "\x1b", kBs = "\b";
const std::string kF1 = Scan(59), kF2 = Scan(60), kHome = Scan(71),
                  kUp = Scan(72), kPgUp = Scan(73), kLeft = Scan(75),
                  kRight = Scan(77), kEnd = Scan(79), kDown = Scan(80),
                  kPgDn = Scan(81), kIns = Scan(82), kDel = Scan(83);

std::string Repeat(const std::string& key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += key;
  return s;
}

// The text of the cells (column .. column + count - 1, row).
std::string CellText(int column, int row, int count) {
  // Positions are 1-based but the array is 0-based, so column 20 of row 5 is read from
  // cells[4][19].
  std::string s;
  for (int c = column; c < column + count; ++c)
    s += static_cast<char>(ConsoleScreen().cells[row - 1][c - 1].ch);
  return s;
}

std::uint8_t CellAttr(int column, int row) {
  return ConsoleScreen().cells[row - 1][column - 1].attr;
}

// The maximum limits insertion only; an initial text may be longer, and some cases rely on that.
struct EditCase {
  const char* name;
  std::string initial;
  int width, maximum;
  std::string keys;
  std::string expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditFieldResult : public testing::TestWithParam<EditCase> {};

TEST_P(EditFieldResult, ReturnsTheEditedText) {
  const EditCase& c = GetParam();
  StartMemoryConsole(c.keys);
  EXPECT_EQ(EditField(30, 3, c.width, c.maximum, c.initial), c.expected);
}

// With "ABCDE" and maximum 3, x is refused at length 5, three backspaces leave "AB", y brings it
// to 3 and z is refused, giving "ABY". In the one-cell cases the position after x is 2, past the
// text, so Del removes nothing until Home or Left brings it back to 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditFieldResult,
    testing::Values(
        EditCase{"EnterKeepsInitialAsItIs", "abc", 50, 50, kEnter, "abc"},
        EditCase{"TypedLettersUpperCased", "", 50, 50, "c:\\bbs\\top" + kEnter,
                 "C:\\BBS\\TOP"},
        EditCase{"EscReturnsChangedText", "AB", 50, 50, "cd" + kEsc, "ABCD"},
        EditCase{"F2Ends", "A", 50, 50, "b" + kF2, "AB"},
        EditCase{"UpEnds", "A", 50, 50, "b" + kUp, "AB"},
        EditCase{"PgUpEnds", "A", 50, 50, "b" + kPgUp, "AB"},
        EditCase{"DownEnds", "A", 50, 50, "b" + kDown, "AB"},
        EditCase{"PgDnEnds", "A", 50, 50, "b" + kPgDn, "AB"},
        EditCase{"HomeInsertsAtFront", "BC", 50, 50, kHome + "a" + kEnter, "ABC"},
        EditCase{"EndAfterHome", "AB", 50, 50, kHome + kEnd + "c" + kEnter, "ABC"},
        EditCase{"LeftInsertsBeforeLast", "AC", 50, 50, kLeft + "b" + kEnter, "ABC"},
        EditCase{"LeftStopsAtFirst", "B", 50, 50, Repeat(kLeft, 3) + "a" + kEnter,
                 "AB"},
        EditCase{"RightStopsAtEnd", "AB", 50, 50,
                 kHome + Repeat(kRight, 5) + "c" + kEnter, "ABC"},
        EditCase{"DelRemovesAtPosition", "ABC", 50, 50, kHome + kDel + kEnter, "BC"},
        EditCase{"DelAtEndDoesNothing", "ABC", 50, 50, kDel + kEnter, "ABC"},
        EditCase{"BackspaceRemovesBefore", "ABC", 50, 50, kLeft + kBs + kEnter,
                 "AC"},
        EditCase{"BackspaceAtFirstDoesNothing", "ABC", 50, 50,
                 kHome + kBs + kEnter, "ABC"},
        EditCase{"OtherScanCodesDoNothing", "AB", 50, 50,
                 kIns + kF1 + Scan(65) + Scan(3) + kEnter, "AB"},
        EditCase{"ControlAndHighBytesInsertedUnchanged", "", 50, 50,
                 "\t\x07\n\x7f\xe1\xb2" + kEnter, "\t\x07\n\x7f\xe1\xb2"},
        EditCase{"StopsInsertingAtMaximum", "", 50, 3, "abcde" + kEnter, "ABC"},
        EditCase{"FullFieldDelDoesNothing", "ABC", 3, 3, kDel + kEnter, "ABC"},
        EditCase{"FullFieldBackspaceRemovesLast", "ABC", 3, 3, kBs + kEnter, "AB"},
        EditCase{"LongerThanMaximumReturnedWhole", "ABCDE", 3, 3, "x" + kEnter,
                 "ABCDE"},
        EditCase{"LongerThanMaximumInsertsOnceBelow", "ABCDE", 3, 3,
                 "x" + Repeat(kBs, 3) + "yz" + kEnter, "ABY"},
        EditCase{"OneCellFirstCharacterOnly", "", 1, 1, "xy" + kEnter, "X"},
        EditCase{"OneCellBackspaceThenAnother", "", 1, 1, "x" + kBs + "y" + kEnter,
                 "Y"},
        EditCase{"OneCellDelAtEndKeeps", "", 1, 1, "x" + kDel + kEnter, "X"},
        EditCase{"OneCellDelAfterHomeRemoves", "", 1, 1, "x" + kHome + kDel + kEnter,
                 ""},
        EditCase{"OneCellDelAfterLeftRemoves", "", 1, 1, "x" + kLeft + kDel + kEnter,
                 ""}),
    [](const testing::TestParamInfo<EditCase>& info) { return info.param.name; });

TEST(EditField, LeavesTheKeysAfterTheEndingKey) {
  StartMemoryConsole("a" + kPgDn + "z");
  EXPECT_EQ(EditField(30, 3, 50, 50, ""), "A");
  // PgDn takes two reads, 0 and 81, and the editor must stop right after them, so the next read
  // gives z.
  EXPECT_EQ(ReadKeyCode(), 'z');
}

TEST(EditField, WantsMoreKeysUntilAnEndingKey) {
  StartMemoryConsole("abc" + kHome + kDel);
  // Home and Del do not end the edit, so the editor asks for a key beyond the script, and the
  // exception gets the test out of its endless loop.
  EXPECT_THROW(EditField(30, 3, 50, 50, ""), KeysExhausted);
}

struct DrawCase {
  const char* name;
  std::string initial;
  int width;
  std::string keys;      // before the ending Enter
  std::string cells;     // the field as last drawn
  int cursor_offset;     // cursor column - field column
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class EditFieldDrawing : public testing::TestWithParam<DrawCase> {};

TEST_P(EditFieldDrawing, FieldCellsAndCursor) {
  const DrawCase& c = GetParam();
  // The editor redraws before each read and returns on Enter without drawing again, so the cells
  // show the state after the last of the case's keys.
  StartMemoryConsole(c.keys + kEnter);
  // Fills the row with a mark and an attribute the editor does not use, so that a write beside the
  // field shows.
  PutCells(1, 5, std::string(80, '#'), 0x1F);
  // Differs from both the field's 0x78 and the row's 0x1F, so drawing in the current attribute or
  // changing it would be caught.
  ConsoleAttr = 0x1E;
  MoveCursor(1, 1);
  // The width also serves as maximum; the ten-character texts still come in whole, and their cases
  // only move the position.
  EditField(20, 5, c.width, c.width, c.initial);
  EXPECT_EQ(CellText(20, 5, c.width), c.cells);
  for (int col = 20; col < 20 + c.width; ++col)
    EXPECT_EQ(CellAttr(col, 5), 0x78) << "column " << col;
  // Nothing outside the field, and no change of the write attribute.
  EXPECT_EQ(CellText(19, 5, 1), "#");
  EXPECT_EQ(CellAttr(19, 5), 0x1F);
  EXPECT_EQ(CellText(20 + c.width, 5, 1), "#");
  EXPECT_EQ(CellAttr(20 + c.width, 5), 0x1F);
  EXPECT_EQ(ConsoleAttr, 0x1E);
  EXPECT_EQ(ConsoleScreen().row, 5);
  EXPECT_EQ(ConsoleScreen().column, 20 + c.cursor_offset);
}

// For ten characters in width 5, the starting position is 11, so the slice begins at 11 - 5 = 6
// and shows "FGHIJ". Five Rights after Home give position 6 and a slice from 1; a sixth gives
// position 7 and a slice from 2, "BCDEF". Whenever the position passes the width, the cursor stays
// on the last cell, offset 4.
INSTANTIATE_TEST_SUITE_P(
    Slices, EditFieldDrawing,
    testing::Values(
        DrawCase{"EmptyShowsBlanks", "", 5, "", "     ", 0},
        DrawCase{"ShortTextThenBlanks", "ABC", 5, "", "ABC  ", 3},
        DrawCase{"DeletionBlanksTheFreedCell", "ABC", 5, kBs, "AB   ", 2},
        DrawCase{"HomePutsCursorOnFirst", "ABC", 5, kHome, "ABC  ", 0},
        DrawCase{"FullFieldCursorOnLastCharacter", "ABCDE", 5, "", "ABCDE", 4},
        DrawCase{"OneCellFilled", "", 1, "x", "X", 0},
        DrawCase{"LongTextShowsTheEndBeforePosition", "ABCDEFGHIJ", 5, "",
                 "FGHIJ", 4},
        DrawCase{"LongTextAfterHome", "ABCDEFGHIJ", 5, kHome, "ABCDE", 0},
        DrawCase{"LongTextPositionJustPastWidth", "ABCDEFGHIJ", 5,
                 kHome + Repeat(kRight, 5), "ABCDE", 4},
        DrawCase{"LongTextScrolledOnByOne", "ABCDEFGHIJ", 5,
                 kHome + Repeat(kRight, 6), "BCDEF", 4},
        DrawCase{"GlyphBytesDrawnPlain", "", 5, "\n\x07", "\n\x07   ", 2}),
    [](const testing::TestParamInfo<DrawCase>& info) { return info.param.name; });

}  // namespace
