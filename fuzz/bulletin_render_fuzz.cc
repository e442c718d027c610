// A bulletin from outside bytes drawn on the grid and written for the
// terminal and the web: the grid stays within its bounds, nothing but
// colour sequences reaches the terminal, and the plain ANSI read back
// gives the same screen wherever no "|" cell could be taken for a code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "render/ansi_writer.h"
#include "render/html_writer.h"
#include "render/screen_grid.h"

namespace {

// Every ESC in the text starts "ESC [ digits-and-semicolons m".
bool OnlyColourSequences(const std::string& text) {
  for (std::size_t i = text.find('\x1b'); i != std::string::npos; i = text.find('\x1b', i + 1)) {
    std::size_t j = i + 1;
    if (j >= text.size() || text[j] != '[') return false;
    for (++j; j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';'); ++j) {
    }
    if (j >= text.size() || text[j] != 'm') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ScreenGrid grid = InterpretBulletin(bytes);
  if (grid.rows < 0 || grid.rows > kGridMaxRows ||
      grid.cells.size() != static_cast<std::size_t>(grid.rows) * kGridColumns)
    std::abort();
  if (!OnlyColourSequences(TerminalText(grid, BlinkMode::kBlink)) ||
      !OnlyColourSequences(TerminalText(grid, BlinkMode::kIceColours)))
    std::abort();
  bool has_pipe = false;
  for (const ScreenCell& cell : grid.cells) has_pipe |= cell.ch == '|';
  if (!has_pipe) {
    ScreenGrid again = InterpretBulletin(PositionedAnsiText(grid));
    // A NUL cell is written as a blank.
    for (ScreenCell& cell : grid.cells)
      if (cell.ch == 0) cell.ch = ' ';
    if (again.rows != grid.rows || !(again.cells == grid.cells)) std::abort();
  }
  if (size < 4096) {
    std::string page = HtmlFragment(grid, BlinkMode::kBlink);
    if (page.find("<script") != std::string::npos) std::abort();
  }
  return 0;
}
