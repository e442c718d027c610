// The console services: an 80x25 colour text screen and a PC keyboard.
// The program keeps its own cell model of the screen and mirrors every
// change to the console device (a real terminal, standard error when there
// is no terminal, or memory in tests).
#pragma once

#include <cstdint>
#include <string_view>

#include "base/screen_cell.h"

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// The console's current attribute, set by callers before they write: one byte,
// background * 16 + foreground, blink in the top bit.  WriteText, WriteLine
// and ClearScreen draw in it; StartConsole sets it back to 7.
extern std::uint8_t ConsoleAttr;

// The cell model.  Positions are 1-based (column, row); cells[row-1][col-1].
struct ScreenModel {
  ScreenCell cells[kScreenRows][kScreenColumns];
  int column = 1;
  int row = 1;
};

// Picks the device: the controlling terminal when one can be opened,
// otherwise standard error and standard input.  Installs the Ctrl-Break
// handling (SIGINT, SIGTERM, SIGHUP) and the exit hook that puts the
// terminal modes back.  Clears nothing.
void StartConsole();

// The cell model, for tests and for devices that repaint.
const ScreenModel& ConsoleScreen();

// True when the console is a terminal of fewer than 80 columns or
// needed_rows rows; columns and rows then hold its size.  Full-screen code
// says so before it draws; without a terminal it returns false.
bool ConsoleTooSmall(int& columns, int& rows, int needed_rows);

// Called when a wait for a key was interrupted (the terminal resized or
// the program resumed after a stop), before the wait goes on and the
// terminal is repainted from the cell model; nullptr for none.  Full-screen
// code uses it to bring what it shows about the terminal up to date.
void SetKeyWaitHook(void (*hook)());

// True when keys come from the terminal's keyboard: false without a
// terminal and when standard input is not the terminal (keys then come
// from standard input, as without one).
bool ConsoleKeysFromTerminal();

// While full-screen code (the configuration screen) draws, its rows stay
// off the copy of the console's lines that a redirected standard error
// gets; a Ctrl-Break ends that span.
void SetFullScreen(bool on);

// Each byte shows at the cursor in ConsoleAttr and the cursor advances,
// wrapping after column 80 and scrolling from row 25.  7 rings the bell,
// 8 moves one column left (not past column 1), 10 one row down, 13 to
// column 1; every other byte shows its glyph.
void WriteText(std::string_view text);
void WriteLine();  // CR LF by the same rules
void ClearScreen();
void MoveCursor(int column, int row);  // off the screen: the cursor stays
void PutCells(int column, int row, std::string_view text, std::uint8_t attr);

// Waits for a key, no echo.  A key without a character gives 0 and the
// next call its PC scan code.
std::uint8_t ReadKeyCode();
