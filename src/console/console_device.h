// The one seam of the console: where the cell model's changes are shown and
// where keys come from.  Three kinds exist: the real terminal, standard
// error and standard input when there is no terminal, and memory for tests.
#pragma once

#include <cstdint>
#include <memory>

#include "console/console.h"
#include "process/standard_streams.h"

// How the cursor got to where the model now has it.
enum class CursorMotion : std::uint8_t {
  kWrap,            // past column 80 to column 1 of the next row
  kLineFeed,        // byte 10: one row down, same column
  kCarriageReturn,  // byte 13
  kBackspace,       // byte 8 (only reported when the cursor moved)
  kMoveCursor,      // MoveCursor
};

class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  // WriteText stored a byte in the cell (column, row) of the model.
  virtual void Glyph(const ScreenModel& model, int column, int row) = 0;
  // The model's cursor moved; scrolled when the screen went up one row.
  virtual void Moved(const ScreenModel& model, CursorMotion how,
                     bool scrolled) = 0;
  virtual void Bell() = 0;
  virtual void Cleared(const ScreenModel& model) = 0;
  // PutCells stored count cells from (column, row) on.
  virtual void CellsPut(const ScreenModel& model, int column, int row,
                        int count) = 0;
  // End of one console operation: what was written is shown now.
  virtual void Flush() = 0;

  // The next key code (0 then the scan code for a key without a
  // character), or kInputEnded / kInputInterrupted.  The model is there for a
  // device that must repaint while it waits.
  virtual int ReadKey(const ScreenModel& model) = 0;
  // Ctrl-Break: keys typed ahead are thrown away.
  virtual void DiscardInput() = 0;
  // False when the device is not a terminal.
  virtual bool TerminalSize(int& columns, int& rows) = 0;
};

// Makes the console use this device on a blank model with the cursor at
// (column, row).  Tests use it to run a terminal device on a
// pseudo-terminal.
void StartConsoleOn(std::unique_ptr<ConsoleDevice> device, int column,
                    int row);
