#include "config/field_editor.h"

#include <cstddef>
#include <cstdint>

#include "base/text.h"
#include "console/console.h"
#include "console/key_codes.h"

namespace {

constexpr std::uint8_t kFieldAttr = 0x78;  // dark grey on light grey
constexpr std::size_t kMaxText = 255;      // the working text is a ShortStr<255>

struct EditState {
  std::string text;
  std::size_t position;  // 1-based: the next character goes before it
};

void DrawField(int column, int row, int width, const EditState& s) {
  PutCells(column, row, Replicate(' ', static_cast<std::size_t>(width)),
           kFieldAttr);
  // Once the position passes the width, the field shows the width
  // characters that end just before it.
  std::size_t first = 1;
  if (s.position > static_cast<std::size_t>(width))
    first = s.position - static_cast<std::size_t>(width);
  if (first <= s.text.size())
    PutCells(column, row,
             std::string_view(s.text).substr(first - 1,
                                             static_cast<std::size_t>(width)),
             kFieldAttr);
  if (static_cast<std::size_t>(width) < s.position)
    MoveCursor(column + width - 1, row);
  else
    MoveCursor(column + static_cast<int>(s.position) - 1, row);
}

// Acts on one scan code; true when it ends the edit.
bool ApplyScanCode(std::uint8_t scan_code, EditState& s) {
  switch (scan_code) {
    case scan::kF2: case scan::kUp: case scan::kPgUp: case scan::kDown: case scan::kPgDn:
      return true;
    case scan::kHome:
      s.position = 1;
      break;
    case scan::kEnd:
      s.position = s.text.size() + 1;
      break;
    case scan::kLeft:
      if (s.position > 1) --s.position;
      break;
    case scan::kRight:
      if (s.position < s.text.size() + 1) ++s.position;
      break;
    case scan::kDel:
      if (s.position <= s.text.size()) s.text.erase(s.position - 1, 1);
      break;
    default:
      break;  // Ins, F1 and the other keys without a character do nothing
  }
  return false;
}

// Acts on one character code (not 0); true when it ends the edit.
bool ApplyCharCode(std::uint8_t code, std::size_t maximum, EditState& s) {
  if (code == chars::kEnter || code == chars::kEsc) return true;
  if (code == chars::kBackspace) {
    if (s.position > 1) {
      --s.position;
      s.text.erase(s.position - 1, 1);
    }
    return false;
  }
  if (s.text.size() < maximum && s.text.size() < kMaxText) {
    char ch = UpCase(static_cast<char>(code));
    s.text.insert(s.position - 1, 1, ch);
    ++s.position;
  }
  return false;
}

}  // namespace

std::string EditField(int column, int row, int width, int maximum,
                      std::string_view initial) {
  EditState s{std::string(initial.substr(0, kMaxText)), 0};
  s.position = s.text.size() + 1;
  std::size_t max_len = maximum < 0 ? 0 : static_cast<std::size_t>(maximum);
  for (;;) {
    DrawField(column, row, width, s);
    std::uint8_t code = ReadKeyCode();
    bool ended = code == 0 ? ApplyScanCode(ReadKeyCode(), s)
                           : ApplyCharCode(code, max_len, s);
    if (ended) return s.text;
  }
}
