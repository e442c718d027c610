// The terminal device shows exactly what the cell model holds: its bytes
// are played on a small emulator of the ECMA-48 subset a terminal such as
// xterm implements (line wrap with a pending last column, IND scrolling at
// the bottom, SGR colours), at several terminal sizes, and compared with
// the model after every console operation.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "console/console.h"
#include "console/terminal_device.h"
#include "support/memory_console.h"
#include "support/temp_dir.h"

namespace {

// The defaulted comparison takes in colours and blink, so a blank erased in the wrong background
// fails as surely as a wrong glyph.
struct VtCell {
  char32_t ch = U' ';
  int fg = 7;  // ANSI colour 0-15
  int bg = 0;
  bool blink = false;
  bool operator==(const VtCell&) const = default;
};

// A byte-driven state machine with 0-based coordinates. Unfinished sequences and UTF-8 characters
// stay in seq_, cp_ and utf8_left_ between calls of Feed, so the caller may cut the stream
// anywhere.
class Emulator {
 public:
  Emulator(int width, int height) : width_(width), height_(height),
      cells_(height, std::vector<VtCell>(width)) {}

  void Place(int x, int y) { x_ = x; y_ = y; }

  void Feed(const std::string& bytes) {
    for (unsigned char b : bytes) FeedByte(b);
  }

  const VtCell& At(int x, int y) const { return cells_[y][x]; }
  int x() const { return x_; }
  int y() const { return y_; }
  int bells() const { return bells_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  // The order of the tests matters: a byte inside an escape sequence belongs to it, then a UTF-8
  // tail is completed, and only then can a byte be a control or start a character. Line feed has
  // no case here and fails below, so the device has to move down by ESC D or cursor motion.
  void FeedByte(unsigned char b) {
    if (!seq_.empty()) return FeedSequence(b);
    if (utf8_left_ > 0) {
      EXPECT_EQ(b & 0xC0, 0x80) << "broken UTF-8";
      // Each tail byte adds six bits: E2 96 91 starts as 2, becomes 0x96, then 0x2591, and is
      // printed when the count reaches 0.
      cp_ = (cp_ << 6) | (b & 0x3F);
      if (--utf8_left_ == 0) Print(cp_);
      return;
    }
    if (b == 0x1B) { seq_ = "\x1b"; return; }
    if (b == '\r') { x_ = 0; pending_ = false; return; }
    if (b == '\a') { ++bells_; return; }
    ASSERT_GE(b, 0x20) << "a control byte reached the terminal: " << int(b);
    ASSERT_NE(b, 0x7F);
    if (b < 0x80) return Print(b);
    if ((b & 0xE0) == 0xC0) { cp_ = b & 0x1F; utf8_left_ = 1; }
    else if ((b & 0xF0) == 0xE0) { cp_ = b & 0x0F; utf8_left_ = 2; }
    else ADD_FAILURE() << "unexpected UTF-8 lead " << int(b);
  }

  // The wrap is delayed: at width 80 the 80th character leaves x_ at 79 with pending_ set, and
  // only the 81st goes to column 0 of the next row. With autowrap off, further characters
  // overwrite the last column.
  void Print(char32_t cp) {
    if (pending_ && autowrap_) {
      x_ = 0;
      Index();
    }
    pending_ = false;
    cells_[y_][x_] = VtCell{cp, fg_, bg_, blink_};
    if (x_ == width_ - 1) {
      pending_ = autowrap_;
    } else {
      ++x_;
    }
  }

  // Keeps the column. On the last row the top row is lost and the new bottom row is blank in the
  // colours now in force, not in the default ones.
  void Index() {
    if (y_ < height_ - 1) {
      ++y_;
      return;
    }
    cells_.erase(cells_.begin());
    cells_.push_back(std::vector<VtCell>(width_, Blank()));
  }

  VtCell Blank() const { return VtCell{U' ', fg_, bg_, blink_}; }  // bce

  // Collects one sequence in seq_, which must be emptied on every way out that ends it, or the
  // text after it would be swallowed. The second byte decides: D is complete, [ goes on, and
  // anything else is a failure.
  void FeedSequence(unsigned char b) {
    seq_ += static_cast<char>(b);
    if (seq_.size() == 2) {
      if (b == 'D') { pending_ = false; Index(); seq_.clear(); return; }
      if (b != '[') { ADD_FAILURE() << "unexpected ESC " << b; seq_.clear(); }
      return;
    }
    // Parameter bytes lie below 0x40; the first byte from there up ends the sequence. For ESC [
    // 12;5H, seven bytes long, the substring below is "12;5".
    if (b < 0x40) return;
    std::string params = seq_.substr(2, seq_.size() - 3);
    seq_.clear();
    bool is_private = !params.empty() && params[0] == '?';
    if (is_private) params.erase(0, 1);
    std::vector<int> n;
    int value = -1;
    // The added semicolon closes the last number. An empty parameter is stored as -1, which lets
    // arg tell "left out" from an explicit 0 and put in the default.
    for (char ch : params + ";") {
      if (ch == ';') { n.push_back(value); value = -1; }
      else value = (value < 0 ? 0 : value) * 10 + (ch - '0');
    }
    auto arg = [&](std::size_t i, int def) { return i < n.size() && n[i] >= 0 ? n[i] : def; };
    // Only a colour change keeps a delayed wrap; cursor motion, erasing and mode changes cancel
    // it.
    pending_ = pending_ && b == 'm';
    switch (b) {
      case 'A': y_ = std::max(0, y_ - arg(0, 1)); break;
      case 'B': y_ = std::min(height_ - 1, y_ + arg(0, 1)); break;
      case 'C': x_ = std::min(width_ - 1, x_ + arg(0, 1)); break;
      case 'D': x_ = std::max(0, x_ - arg(0, 1)); break;
      // Row comes before column and both count from 1, so ESC [ 3;33H gives y 2 and x 32.
      case 'H':
        y_ = std::clamp(arg(0, 1) - 1, 0, height_ - 1);
        x_ = std::clamp(arg(1, 1) - 1, 0, width_ - 1);
        break;
      case 'J':
        ASSERT_EQ(arg(0, 0), 2);
        for (auto& row : cells_) for (auto& cell : row) cell = Blank();
        break;
      case 'K':
        ASSERT_EQ(arg(0, 0), 2);
        for (auto& cell : cells_[y_]) cell = Blank();
        break;
      case 'h': case 'l':
        ASSERT_TRUE(is_private && arg(0, 0) == 7) << "unexpected mode " << params;
        autowrap_ = b == 'h';
        break;
      case 'm':
        // Parameters act from left to right, and bold brightens only a foreground named after it:
        // 0;1;33 gives 3 + 8 = 11, the same colour as 0;93. The 0 must come first, since it also
        // clears bold and blink.
        for (std::size_t i = 0; i < n.size(); ++i) {
          int p = arg(i, 0);
          if (p == 0) { fg_ = 7; bg_ = 0; blink_ = false; bold_ = false; }
          else if (p == 1) bold_ = true;
          else if (p == 5) blink_ = true;
          else if (p >= 30 && p <= 37) fg_ = p - 30 + (bold_ ? 8 : 0);
          else if (p >= 90 && p <= 97) fg_ = p - 90 + 8;
          else if (p >= 40 && p <= 47) bg_ = p - 40;
          else ADD_FAILURE() << "unexpected SGR " << p;
        }
        break;
      default:
        ADD_FAILURE() << "unexpected sequence final " << b;
    }
  }

  int width_, height_;
  std::vector<std::vector<VtCell>> cells_;
  int x_ = 0, y_ = 0;
  bool pending_ = false;
  bool autowrap_ = true;
  int fg_ = 7, bg_ = 0;
  bool blink_ = false, bold_ = false;
  std::string seq_;
  char32_t cp_ = 0;
  int utf8_left_ = 0;
  int bells_ = 0;
};

// The table swaps the red and blue bits of PC colours. Attribute 0x1E has foreground 6, which maps
// to 3 and with the bright bit to 11, on background 1, which maps to 4. Bit 7 is blink, so the
// background has no bright form.
VtCell Expected(ScreenCell cell) {
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return VtCell{Cp437Glyph(cell.ch), kAnsi[cell.attr & 7] + (cell.attr & 8),
                kAnsi[(cell.attr >> 4) & 7], (cell.attr & 0x80) != 0};
}

// The terminal device writing into a file that the emulator plays.
class MirrorTest : public testing::TestWithParam<std::pair<int, int>> {
 protected:
  void SetUp() override {
    std::string path = dir_.File("tty.out");
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd_, 0);
    // Column 1 of the last model row is also where TerminalDeviceOnFd puts the device's own
    // cursor. The emulator has to start at the matching place, because motion is relative until
    // the first clear.
    StartConsoleOn(TerminalDeviceOnFd(fd_), 1, kScreenRows);
    auto [w, h] = GetParam();
    vt_ = std::make_unique<Emulator>(w, h);
    // The shell left the cursor at the start of the terminal's last row.
    vt_->Place(0, h - 1);
  }
  void TearDown() override {
    // The console leaves the device before the descriptor is closed: a device that goes away still
    // flushes and restores colours. It does not own the descriptor, so closing it is left to the
    // test.
    StartMemoryConsole("");
    close(fd_);
  }

  // Plays what the device sent since the last check, then compares: before
  // the first ClearScreen the model's rows are the terminal's last 25 rows,
  // after it the first 25.
  void Check(const std::string& what) {
    char buf[65536];
    ssize_t n;
    // pread leaves the file offset alone, so the device's next write still goes to the end. A
    // block may end inside a sequence; the emulator carries it over.
    while ((n = pread(fd_, buf, sizeof buf, static_cast<off_t>(played_))) > 0) {
      vt_->Feed(std::string(buf, static_cast<std::size_t>(n)));
      played_ += static_cast<std::size_t>(n);
    }
    const ScreenModel& model = ConsoleScreen();
    // With 43 rows top is 18, so model row 1 is compared with emulator row 18 until the clear, and
    // with row 0 after it.
    int top = cleared_ ? 0 : vt_->height() - kScreenRows;
    ASSERT_GE(top, 0);
    for (int r = 0; r < kScreenRows; ++r) {
      for (int c = 0; c < kScreenColumns; ++c) {
        ASSERT_EQ(vt_->At(c, top + r), Expected(model.cells[r][c]))
            << "after " << what << ": cell (" << c + 1 << "," << r + 1 << ")";
      }
    }
    ASSERT_EQ(vt_->x(), model.column - 1) << "after " << what;
    ASSERT_EQ(vt_->y(), top + model.row - 1) << "after " << what;
    // Only glyphs are compared out here, not colours. Before the clear these cells are not checked
    // at all.
    if (cleared_) {
      // nothing beyond the 80x25 area
      for (int y = 0; y < vt_->height(); ++y) {
        for (int x = 0; x < vt_->width(); ++x) {
          if (y < kScreenRows && x < kScreenColumns) continue;
          ASSERT_EQ(vt_->At(x, y).ch, U' ') << "after " << what << " at " << x << "," << y;
        }
      }
    }
  }

  void Clear() {
    ClearScreen();
    // Set before Check, which would otherwise compare with the bottom rows of a taller terminal.
    cleared_ = true;
    Check("ClearScreen");
  }

  // A long random run of every operation, checked after each one.
  void RandomRun(unsigned seed, int steps) {
    // A fixed seed gives the same run each time, so a failing step can be repeated.
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % n); };
    // Bytes such as 0x00, 0x1B and 0x7F are glyphs to the model. They must arrive as UTF-8, since
    // the emulator fails on raw controls it does not know.
    const std::string alphabet = std::string("abc XYZ\x01\x1b\xb0\xb2\xdb\xe1\x7f", 15) +
                                 std::string(1, '\0');
    for (int i = 0; i < steps; ++i) {
      // Half the steps write text. A clear comes about once in 40 steps, because three out of four
      // draws of 8 fall through to the long lines in the last branch.
      int op = pick(10);
      std::string text;
      int len = pick(120);
      for (int k = 0; k < len; ++k) {
        int kind = pick(20);
        if (kind == 0) text += '\n';
        else if (kind == 1) text += '\r';
        else if (kind == 2) text += '\b';
        else if (kind == 3) text += '\a';
        else text += alphabet[pick(alphabet.size())];
      }
      std::string what = "step " + std::to_string(i);
      if (op <= 4) {
        ConsoleAttr = static_cast<std::uint8_t>(pick(256));
        WriteText(text);
      } else if (op == 5) {
        WriteLine();
      } else if (op == 6) {
        // Columns run from -1 to 82 and rows from -1 to 26, so positions off every edge of the
        // screen are tried too.
        MoveCursor(pick(84) - 1, pick(28) - 1);
      } else if (op == 7) {
        PutCells(pick(82), pick(27), text, static_cast<std::uint8_t>(pick(256)));
      } else if (op == 8 && pick(4) == 0) {
        ConsoleAttr = static_cast<std::uint8_t>(pick(256));
        ClearScreen();
        cleared_ = true;
      } else {
        ConsoleAttr = static_cast<std::uint8_t>(pick(256));
        // Lengths of 79, 159 and 239 are one short of whole rows, which puts the end beside column
        // 80 when the text starts in column 1.
        WriteText(std::string(static_cast<std::size_t>(pick(3) * 80 + 79), 'w') + "\n\n");
      }
      Check(what);
      // A failed ASSERT leaves only Check itself; without this return the run would go on from a
      // mismatch and report it at each later step.
      if (HasFatalFailure()) return;
    }
  }

  TempDir dir_;
  int fd_ = -1;
  std::unique_ptr<Emulator> vt_;
  // Bytes of the file already fed to the emulator, and so the offset of the next read.
  std::size_t played_ = 0;
  bool cleared_ = false;
};

TEST_P(MirrorTest, MessagesBeforeAnyClearScreen) {
  ConsoleAttr = 7;
  WriteText("ZARN_TOP v1.05");
  WriteLine();
  Check("banner");
  ConsoleAttr = 0x1E;
  WriteText(std::string(85, '=') + "\r\n");  // a wrap after column 80
  Check("wrap");
  ConsoleAttr = 0x8C;
  // The length is given because the text holds a 0 byte, at which a plain C string would end.
  WriteText(std::string("glyphs \0\x1b\x01\x7f\xb0\xb2\xe1", 14) + "\a\b\b!");
  Check("glyphs");
  EXPECT_EQ(vt_->bells(), 1);
  for (int i = 0; i < 30; ++i) {
    ConsoleAttr = static_cast<std::uint8_t>(0x10 * (i % 8) + i % 16);
    WriteText("line " + std::to_string(i) + "\n\r");
  }
  Check("scrolling");
  // No 81st character follows, so an 80-column terminal would still hold its wrap back. The device
  // has to send the carriage return and the scroll itself.
  WriteText(std::string(80, 'x'));  // wrap and scroll on the last row
  Check("wrap on the last row");
}

TEST_P(MirrorTest, FullScreenAfterClearScreen) {
  ConsoleAttr = 7;
  WriteText("before\r\n");
  Check("before");
  ConsoleAttr = 0x09;
  Clear();
  ConsoleAttr = 0x0E;
  WriteText("ZARN_TOP v1.05 Configuration\r\n\r\n");
  ConsoleAttr = 0x03;
  WriteText("1. Bar Graph Hi Character    : \xb2\r\n");
  Check("rows");
  // Of the 24 characters 6 fit in columns 75 to 80, and 18 go on in row 4.
  PutCells(75, 3, "edit-field-over-the-edge", 0x78);
  Check("PutCells into the next row");
  // From column 70 only 11 of the 20 cells exist; the other 9 lie beyond the last cell of the
  // screen.
  PutCells(70, 25, std::string(20, '#'), 0x4F);
  Check("PutCells at the end of the screen");
  MoveCursor(33, 3);
  Check("MoveCursor");
  MoveCursor(80, 25);
  WriteText("!");
  Check("wrap and scroll at the bottom");
  ConsoleAttr = 0x21;
  WriteText("\n\n\n");
  Check("line feeds at the bottom");
}

TEST_P(MirrorTest, RandomOperations) {
  RandomRun(GetParam().first * 1000 + GetParam().second, 400);
}

// The bytes a given attribute is sent as, for the terminal type term.
std::string SentFor(const char* term, std::uint8_t attr) {
  TempDir dir;
  std::string path = dir.File("tty.out");
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  const char* old = getenv("TERM");
  // Copied at once, because the setenv below may invalidate the pointer getenv returned.
  std::string saved = old ? old : "";
  setenv("TERM", term, 1);
  StartConsoleOn(TerminalDeviceOnFd(fd), 1, kScreenRows);
  // The device reads TERM only in its constructor, so the variable can be put back before anything
  // is written.
  if (old) setenv("TERM", saved.c_str(), 1); else unsetenv("TERM");
  ConsoleAttr = attr;
  WriteText("x");
  // The device must be gone before the file is read, so that the colour reset it sends at its end
  // is part of the result.
  StartMemoryConsole("");
  close(fd);
  return dir.Read("tty.out");
}

TEST(TerminalColours, PcPaletteAsSgr) {
  // Each run ends with the terminal's own colours back ("\x1b[0m").
  // PC blue is 1 and red 4; ANSI has them the other way round.
  EXPECT_EQ(SentFor("xterm", 0x07), "\x1b[0;37;40mx\x1b[0m");
  EXPECT_EQ(SentFor("xterm", 0x1E), "\x1b[0;93;44mx\x1b[0m");   // yellow on blue
  EXPECT_EQ(SentFor("xterm", 0x04), "\x1b[0;31;40mx\x1b[0m");   // red
  EXPECT_EQ(SentFor("xterm", 0x63), "\x1b[0;36;43mx\x1b[0m");   // cyan on brown
  EXPECT_EQ(SentFor("xterm", 0x08), "\x1b[0;90;40mx\x1b[0m");   // dark grey
  // 0xC9 is blink (5), background 4, which is ANSI 1 (41), and foreground 1 with the bright bit,
  // which is ANSI 4 (94).
  EXPECT_EQ(SentFor("xterm", 0xC9), "\x1b[0;94;41;5mx\x1b[0m"); // blinking light blue on red
  // The Linux console shows bright colours for bold.
  EXPECT_EQ(SentFor("linux", 0x1E), "\x1b[0;1;33;44mx\x1b[0m");
}

// At 80x25 the terminal's own wrap and scroll fall on the model's edges; at 81x26 they come one
// cell later, and 132x43 leaves wide margins. Fewer than 25 rows would fail the check of top
// before a clear.
INSTANTIATE_TEST_SUITE_P(Sizes, MirrorTest,
                         testing::Values(std::pair{80, 25}, std::pair{132, 43},
                                         std::pair{81, 26}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" +
                                  std::to_string(info.param.second);
                         });

}  // namespace
