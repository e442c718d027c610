#include "render/ansi_writer.h"

#include "base/cp437.h"
#include "base/sgr.h"

namespace {

// Bold for the bright foreground and blink for the blink bit, ahead of the
// colours, as ANSI editors write them.
constexpr SgrForm kAnsiFileSgr{BrightForeground::kBold, BlinkMode::kBlink, true};

// A cell that shows nothing but the black background.
bool IsBlank(const ScreenCell& cell) { return cell.ch == ' ' && (cell.attr & 0xF0) == 0; }

int UsedWidth(const ScreenGrid& grid, int row) {
  int width = kGridColumns;
  while (width > 0 && IsBlank(grid.At(row, width - 1))) --width;
  return width;
}

}  // namespace

std::string AnsiText(const ScreenGrid& grid) {
  std::string out = "\x1b[0m";
  int current = kDefaultAttr;
  for (int row = 0; row < grid.rows; ++row) {
    int width = UsedWidth(grid, row);
    for (int col = 0; col < width; ++col) {
      const ScreenCell& cell = grid.At(row, col);
      if (cell.attr != current) AppendSgr(out, cell.attr, kAnsiFileSgr), current = cell.attr;
      out += static_cast<char>(cell.ch);
    }
    if (width < kGridColumns) out += "\r\n";
  }
  out += "\x1b[0m";
  return out;
}

std::string PositionedAnsiText(const ScreenGrid& grid) {
  std::string out = "\x1b[0m";
  int current = kDefaultAttr;
  for (int row = 0; row < grid.rows; ++row) {
    out += "\x1b[" + std::to_string(row + 1) + ";1H";
    for (int col = 0; col < kGridColumns; ++col) {
      const ScreenCell& cell = grid.At(row, col);
      if (cell.attr != current) AppendSgr(out, cell.attr, kAnsiFileSgr), current = cell.attr;
      // A NUL cell is blank on the PC; as a byte some readers stop at it.
      out += static_cast<char>(cell.ch == 0 ? ' ' : cell.ch);
    }
  }
  out += "\x1b[0m";
  return out;
}

std::string TerminalText(const ScreenGrid& grid, BlinkMode blink) {
  std::string out;
  for (int row = 0; row < grid.rows; ++row) {
    int width = UsedWidth(grid, row);
    int current = -1;
    for (int col = 0; col < width; ++col) {
      const ScreenCell& cell = grid.At(row, col);
      if (cell.attr != current) {
        AppendSgr(out, cell.attr, {BrightForeground::kHighColours, blink});
        current = cell.attr;
      }
      out += Cp437Utf8(cell.ch);
    }
    out += "\x1b[0m\n";
  }
  return out;
}
