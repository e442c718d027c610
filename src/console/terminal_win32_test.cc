// The console device on a Windows console: what the cell model holds is
// what the console's screen buffer shows, glyphs, attributes and cursor.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/console_device.h"
#include "console/terminal_device.h"
#include "files/win32_handle.h"
#include "support/memory_console.h"

namespace {

class ConsoleScreenBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (out_ == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(out_, &start_))
      GTEST_SKIP() << "no console (run the tests on a terminal, e.g. under script)";
    int column = 0;
    int row = 0;
    std::unique_ptr<ConsoleDevice> device = OpenTerminalDevice(column, row);
    ASSERT_NE(device, nullptr);
    StartConsoleOn(std::move(device), column, row);
  }
  void TearDown() override {
    StartMemoryConsole("");
    if (out_ != INVALID_HANDLE_VALUE) CloseHandle(out_);
  }

  CONSOLE_SCREEN_BUFFER_INFO Info() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out_, &info);
    return info;
  }

  std::wstring Text(SHORT x, SHORT y, DWORD count) {
    std::wstring text(count, L'?');
    DWORD got = 0;
    ReadConsoleOutputCharacterW(out_, text.data(), count, COORD{x, y}, &got);
    text.resize(got);
    return text;
  }

  WORD Attribute(SHORT x, SHORT y) {
    WORD attr = 0;
    DWORD got = 0;
    ReadConsoleOutputAttribute(out_, &attr, 1, COORD{x, y}, &got);
    return attr;
  }

  HANDLE out_ = INVALID_HANDLE_VALUE;
  CONSOLE_SCREEN_BUFFER_INFO start_{};
};

TEST_F(ConsoleScreenBuffer, LinesFollowTheShellsCursorBeforeTheFirstClear) {
  ConsoleAttr = 0x0E;
  WriteText("Hi");
  SHORT y0 = start_.dwCursorPosition.Y;
  EXPECT_EQ(Text(0, y0, 2), L"Hi");
  EXPECT_EQ(Attribute(0, y0), 0x0E);
  WriteLine();
  WriteText("Yo");
  // One row down, or the buffer scrolled when the cursor was on its last row.
  SHORT y1 = Info().dwCursorPosition.Y;
  EXPECT_EQ(Text(0, y1, 2), L"Yo");
  EXPECT_EQ(Text(0, static_cast<SHORT>(y1 - 1), 2), L"Hi");
  EXPECT_EQ(Info().dwCursorPosition.X, 2);
}

TEST_F(ConsoleScreenBuffer, CellsGlyphsAttributesAndCursorAfterAClear) {
  ConsoleAttr = 0x17;
  ClearScreen();
  SMALL_RECT window = Info().srWindow;
  SHORT left = window.Left;
  SHORT top = window.Top;
  if (top + kScreenRows > Info().dwSize.Y) GTEST_SKIP() << "console buffer of fewer than 25 rows";
  EXPECT_EQ(Text(left, top, 3), L"   ");
  EXPECT_EQ(Attribute(left, top), 0x17);

  // Code page 437 bytes show their glyphs; the blink bit is left out.
  PutCells(78, 3, std::string("\x01\xdb\xb0\x7f", 4), 0x9E);
  EXPECT_EQ(Text(static_cast<SHORT>(left + 77), static_cast<SHORT>(top + 2), 2), L"\u263a\u2588");
  EXPECT_EQ(Text(static_cast<SHORT>(left + 79), static_cast<SHORT>(top + 2), 1), L"\u2591");
  EXPECT_EQ(Text(left, static_cast<SHORT>(top + 3), 1), L"\u2302");  // past column 80
  EXPECT_EQ(Attribute(static_cast<SHORT>(left + 77), static_cast<SHORT>(top + 2)), 0x1E);

  MoveCursor(10, 5);
  COORD cursor = Info().dwCursorPosition;
  EXPECT_EQ(cursor.X, left + 9);
  EXPECT_EQ(cursor.Y, top + 4);

  // A scroll from row 25 repaints the 80x25 area one row up.
  MoveCursor(1, 25);
  WriteText("last");
  WriteLine();
  EXPECT_EQ(Text(left, static_cast<SHORT>(top + 23), 4), L"last");
  EXPECT_EQ(Text(left, static_cast<SHORT>(top + 2), 1), L"\u2302");
  EXPECT_EQ(Info().dwCursorPosition.Y, top + 24);
}

}  // namespace
