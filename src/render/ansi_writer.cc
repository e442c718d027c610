#include "render/ansi_writer.h"

#include "base/cp437.h"

namespace {

// SGR for an attribute from a reset: bold for the bright foreground, blink
// for the blink bit, as ANSI editors write them.
std::string PcSgr(std::uint8_t attr) {
  std::string sgr = "\x1b[0";
  if (attr & 0x08) sgr += ";1";
  if (attr & 0x80) sgr += ";5";
  sgr += ";" + std::to_string(30 + kAnsiOfPc[attr & 7]);
  sgr += ";" + std::to_string(40 + kAnsiOfPc[(attr >> 4) & 7]) + "m";
  return sgr;
}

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
      if (cell.attr != current) out += PcSgr(cell.attr), current = cell.attr;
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
      if (cell.attr != current) out += PcSgr(cell.attr), current = cell.attr;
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
        CellColours c = ColoursOf(cell.attr, blink);
        out += "\x1b[0;" + std::to_string((c.fg < 8 ? 30 : 90) + kAnsiOfPc[c.fg & 7]);
        out += ";" + std::to_string((c.bg < 8 ? 40 : 100) + kAnsiOfPc[c.bg & 7]);
        if (c.blink) out += ";5";
        out += "m";
        current = cell.attr;
      }
      out += Cp437Utf8(cell.ch);
    }
    out += "\x1b[0m\n";
  }
  return out;
}
