#include "render/screen_grid.h"

#include <algorithm>
#include <cstddef>

#include "base/dos_text.h"
#include "base/pc_colours.h"

namespace {

constexpr unsigned char kEsc = 27;
constexpr unsigned char kBel = 7;
constexpr int kTabStop = 8;
constexpr int kMaxParams = 16;

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The drawing state: cursor, saved cursor and the colour settings the
// attribute is made of (SGR keeps bold, blink and reverse apart from the
// colours, so that SGR 22 or 27 can take them back).
struct Painter {
  ScreenGrid grid;
  int row = 0, col = 0;
  int saved_row = 0, saved_col = 0;
  int fg = 7, bg = 0;  // PC colour numbers 0..7
  bool bright = false, blink = false, reverse = false;

  std::uint8_t Attr() const {
    int f = fg, b = bg;
    if (reverse) std::swap(f, b);
    return static_cast<std::uint8_t>((bright ? 8 : 0) | f | (b << 4) | (blink ? 0x80 : 0));
  }

  // Makes the row part of the grid; false past the last row kept.
  bool Reach(int r) {
    if (r >= kGridMaxRows) return false;
    if (r >= grid.rows) {
      grid.rows = r + 1;
      grid.cells.resize(static_cast<std::size_t>(grid.rows) * kGridColumns);
    }
    return true;
  }

  void Put(std::uint8_t ch) {
    if (Reach(row)) grid.cells[static_cast<std::size_t>(row) * kGridColumns + col] = {ch, Attr()};
    // A PC screen moves to the next row as soon as the last column is written.
    if (++col == kGridColumns) NewRow();
  }

  void NewRow() {
    col = 0;
    if (row < kGridMaxRows) ++row;
  }

  void Tab() {
    col = (col / kTabStop + 1) * kTabStop;
    if (col >= kGridColumns) NewRow();
  }

  // Erases columns [from, to) of the cursor's row with the current colours.
  void EraseInRow(int from, int to) {
    if (!Reach(row)) return;
    for (int c = from; c < to; ++c)
      grid.cells[static_cast<std::size_t>(row) * kGridColumns + c] = {' ', Attr()};
  }

  void Sgr(const int* params, int count) {
    if (count == 0) count = 1;  // ESC[m is ESC[0m (params[0] is 0)
    for (int i = 0; i < count; ++i) {
      int p = params[i];
      // Bright, blink and reverse: one number sets each, another clears it.
      const struct {
        int set, clear;
        bool& flag;
      } flags[] = {{1, 22, bright}, {5, 25, blink}, {7, 27, reverse}};
      for (const auto& f : flags) {
        if (p == f.set) f.flag = true;
        if (p == f.clear) f.flag = false;
      }
      if (p == 0) {
        fg = 7, bg = 0;
        bright = blink = reverse = false;
      } else if (p >= 30 && p <= 37) {
        fg = kAnsiOfPc[p - 30];
      } else if (p == 39) {
        fg = 7;
      } else if (p >= 40 && p <= 47) {
        bg = kAnsiOfPc[p - 40];
      } else if (p == 49) {
        bg = 0;
      }
      // Other SGR numbers (underline, 256 colours, ...) change nothing here.
    }
  }

  void PipeCode(int code) {
    if (code < 16) {
      fg = code & 7;
      bright = code >= 8;
    } else {
      bg = code - 16;
    }
  }

  void Control(char final, const int* params, int count) {
    int n = std::max(params[0], 1);
    switch (final) {
      case 'A': row = std::max(row - n, 0); break;
      case 'B': row = std::min(row + n, kGridMaxRows); break;
      case 'C': col = std::min(col + n, kGridColumns - 1); break;
      case 'D': col = std::max(col - n, 0); break;
      case 'H':
      case 'f':
        row = std::min(std::max(params[0], 1), kGridMaxRows) - 1;
        col = std::min(std::max(count > 1 ? params[1] : 0, 1), kGridColumns) - 1;
        break;
      case 'J':
        // Only "2J" (clear the screen) is an ANSI editor's: the page starts
        // over, the cursor at the top left as ANSI.SYS leaves it.
        if (params[0] == 2 && count <= 1) {
          grid = ScreenGrid{};
          row = col = 0;
        }
        break;
      case 'K':
        if (params[0] == 0) EraseInRow(col, kGridColumns);
        else if (params[0] == 1) EraseInRow(0, col + 1);
        else if (params[0] == 2) EraseInRow(0, kGridColumns);
        break;
      case 'm': Sgr(params, count); break;
      case 's': saved_row = row, saved_col = col; break;
      case 'u': row = saved_row, col = saved_col; break;
      default: break;  // a sequence of another kind: skipped whole
    }
  }
};

// The sequence that starts with ESC at bytes[i]: interpreted when it is
// one of the listed controls, skipped otherwise.  Returns the index of the
// byte after it.  A sequence cut by a byte that cannot be part of it ends
// before that byte, which is then read as usual.
std::size_t Escape(std::string_view bytes, std::size_t i, Painter& painter) {
  std::size_t j = i + 1;
  if (j >= bytes.size()) return j;
  auto intro = static_cast<unsigned char>(bytes[j]);
  if (intro == ']') {
    // An operating system command (a terminal title) runs to BEL or ESC \.
    for (++j; j < bytes.size(); ++j) {
      auto c = static_cast<unsigned char>(bytes[j]);
      if (c == kBel) return j + 1;
      if (c == kEsc) return j + 1 < bytes.size() && bytes[j + 1] == '\\' ? j + 2 : j;
      if (c == kEndOfFileMark) return j;
    }
    return j;
  }
  if (intro != '[') {
    // An escape of its own kind (ESC 7, ESC c, ESC ( B): intermediate bytes
    // and one final byte; a control byte after ESC is not part of it.
    while (j < bytes.size() && bytes[j] >= 0x20 && bytes[j] <= 0x2F) ++j;
    return j < bytes.size() && bytes[j] >= 0x30 && bytes[j] <= 0x7E ? j + 1 : j;
  }
  int params[kMaxParams] = {};
  int count = 0;
  bool plain = true;  // digits and semicolons only: no private marker
  for (++j; j < bytes.size(); ++j) {
    auto c = static_cast<unsigned char>(bytes[j]);
    if (IsDigit(c)) {
      if (count == 0) count = 1;
      if (count <= kMaxParams) params[count - 1] = std::min(params[count - 1] * 10 + (c - '0'), 99999);
    } else if (c == ';') {
      if (count == 0) count = 1;
      ++count;
    } else if (c >= 0x3C && c <= 0x3F) {
      plain = false;  // "?", "<", "=", ">": private sequences
    } else if (c >= 0x20 && c <= 0x2F) {
      plain = false;  // intermediate bytes
    } else if (c >= 0x40 && c <= 0x7E) {
      if (plain) painter.Control(static_cast<char>(c), params, std::min(count, kMaxParams));
      return j + 1;
    } else {
      return j;  // a control byte or a high byte breaks the sequence off
    }
  }
  return j;
}

}  // namespace

ScreenGrid InterpretBulletin(std::string_view bytes) {
  Painter painter;
  for (std::size_t i = 0; i < bytes.size();) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b == kEndOfFileMark) break;  // a SAUCE record may follow: never drawn
    if (b == '|' && i + 2 < bytes.size() && IsDigit(bytes[i + 1]) && IsDigit(bytes[i + 2])) {
      int code = (bytes[i + 1] - '0') * 10 + (bytes[i + 2] - '0');
      if (code <= 23) {
        painter.PipeCode(code);
        i += 3;
        continue;
      }
    }
    if (b == kEsc) {
      i = Escape(bytes, i, painter);
      continue;
    }
    if (b == '\r') {
      painter.col = 0;
    } else if (b == '\n') {
      painter.NewRow();
    } else if (b == '\t') {
      painter.Tab();
    } else {
      painter.Put(b);
    }
    ++i;
  }
  return std::move(painter.grid);
}
