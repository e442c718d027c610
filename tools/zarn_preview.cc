// Shows a bulletin file in the terminal the way a caller's screen shows it:
// pipe colour codes (|00 to |15 foreground, |16 to |23 background) become
// terminal colours and code page 437 bytes their Unicode glyphs.
//
//   zarn_preview TOPCALL.ANS [more files]
//
// Colour-setting ANSI sequences already in a file (ESC [ ... m) pass
// through; every other byte, escape bytes of other sequences included, is
// shown as its glyph, so a file cannot move the cursor or retitle the
// terminal.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "console/cp437.h"

namespace {

constexpr unsigned char kEndOfFileMark = 26;
constexpr unsigned char kEsc = 27;

// PC palette number (0..7) to the ANSI colour of the same look.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Foreground(int pc) {
  int base = pc < 8 ? 30 : 90;
  return "\x1b[" + std::to_string(base + kAnsiOfPc[pc & 7]) + "m";
}

std::string Background(int pc) { return "\x1b[" + std::to_string(40 + kAnsiOfPc[pc]) + "m"; }

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Length of an SGR sequence ESC [ digits/semicolons m at text[i], or 0.
std::size_t SgrLength(std::string_view text, std::size_t i) {
  if (i + 1 >= text.size() || text[i + 1] != '[') return 0;
  for (std::size_t j = i + 2; j < text.size() && j < i + 32; ++j) {
    auto c = static_cast<unsigned char>(text[j]);
    if (c == 'm') return j - i + 1;
    if (!IsDigit(c) && c != ';') return 0;
  }
  return 0;
}

std::string Render(std::string_view bytes) {
  std::string out;
  bool line_start = true;
  int fore = 7, back = 0;  // the colours a BBS screen starts with
  // A line end resets the terminal, so that a background colour does not
  // fill the rest of the row, and the next line takes the colours up again.
  auto line_end = [&] {
    out += "\x1b[0m\n" + Foreground(fore) + Background(back);
    line_start = true;
  };
  out += Foreground(fore) + Background(back);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b == kEndOfFileMark) break;  // nothing behind the mark is shown
    if (b == '|' && i + 2 < bytes.size() && IsDigit(bytes[i + 1]) && IsDigit(bytes[i + 2])) {
      int code = (bytes[i + 1] - '0') * 10 + (bytes[i + 2] - '0');
      if (code <= 23) {
        if (code < 16) {
          fore = code;
          out += Foreground(code);
        } else {
          back = code - 16;
          out += Background(back);
        }
        i += 2;
        continue;
      }
    }
    if (b == kEsc) {
      if (std::size_t n = SgrLength(bytes, i)) {
        out.append(bytes.substr(i, n));
        i += n - 1;
        continue;
      }
    }
    if (b == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      line_end();
      continue;
    }
    if (b == '\n') {
      line_end();
      continue;
    }
    out += Cp437Utf8(b);
    line_start = false;
  }
  out += "\x1b[0m";
  if (!line_start) out += "\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: zarn_preview BULLETIN [BULLETIN...]\n";
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << "zarn_preview: cannot open " << argv[i] << "\n";
      status = 1;
      continue;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::cout << Render(bytes);
  }
  return status;
}
