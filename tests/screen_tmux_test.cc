// The configuration screen on a real terminal: zarn_top runs in a tmux pane
// of 80x25 (tmux gives it its own pseudo-terminal), keys go in with
// send-keys and the screen comes back with capture-pane, colours included.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/config_rec.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// The bar glyphs as the terminal shows them (code page 437 178 and 176).
const std::string kDarkShade = "\u2593";
const std::string kLightShade = "\u2591";
const std::string kPrompt = "Enter Command (Q/Quit): ";

std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

bool TmuxInstalled() { return Shell("command -v tmux >/dev/null 2>&1") == 0; }

// One cell as the terminal holds it: its glyph in UTF-8 and the PC
// attribute its colours stand for.
struct TermCell {
  std::string glyph = " ";
  int attr = 7;
};

// PC colour numbers of the eight ANSI colours.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int NearestPcColour(int r, int g, int b) {
  static const int palette[16][3] = {
      {0, 0, 0},       {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
      {170, 0, 0},     {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
      {85, 85, 85},    {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
      {255, 85, 85},   {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
  int best = 0, best_d = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    int d = (r - palette[i][0]) * (r - palette[i][0]) +
            (g - palette[i][1]) * (g - palette[i][1]) +
            (b - palette[i][2]) * (b - palette[i][2]);
    if (d < best_d) best_d = d, best = i;
  }
  return best;
}

// Colour state while reading capture-pane -e output.
struct Sgr {
  int fg = -1, bg = -1;  // PC colours, -1 for the terminal's default
  bool bold = false;

  int Attr() const {
    int f = fg < 0 ? 7 : fg;
    if (bold && f < 8) f += 8;
    int b = bg < 0 ? 0 : bg;
    return (b & 7) * 16 + f;
  }

  void Apply(const std::vector<int>& p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
      int v = p[i];
      if (v == 0) *this = Sgr{};
      else if (v == 1) bold = true;
      else if (v == 22) bold = false;
      else if (v >= 30 && v <= 37) fg = kAnsiToPc[v - 30];
      else if (v == 39) fg = -1;
      else if (v >= 40 && v <= 47) bg = kAnsiToPc[v - 40];
      else if (v == 49) bg = -1;
      else if (v >= 90 && v <= 97) fg = kAnsiToPc[v - 90] + 8;
      else if (v >= 100 && v <= 107) bg = kAnsiToPc[v - 100] + 8;
      else if ((v == 38 || v == 48) && i + 1 < p.size()) {
        int colour = -1;
        if (p[i + 1] == 5 && i + 2 < p.size()) {
          int n = p[i + 2];
          colour = n < 8 ? kAnsiToPc[n] : n < 16 ? kAnsiToPc[n - 8] + 8 : -1;
          i += 2;
        } else if (p[i + 1] == 2 && i + 4 < p.size()) {
          colour = NearestPcColour(p[i + 2], p[i + 3], p[i + 4]);
          i += 4;
        }
        (v == 38 ? fg : bg) = colour;
      }
    }
  }
};

using TermScreen = std::vector<std::vector<TermCell>>;  // [row-1][column-1]

TermScreen ParseCapture(const std::string& text) {
  TermScreen screen(25, std::vector<TermCell>(80));
  Sgr sgr;
  std::size_t row = 0, col = 0;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++row, col = 0, ++i;
      continue;
    }
    if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t end = text.find_first_of("ABCDEFGHJKSTfmhlsu", i + 2);
      if (end == std::string::npos) break;
      if (text[end] == 'm') {
        std::vector<int> params;
        std::stringstream ss(text.substr(i + 2, end - i - 2));
        std::string item;
        while (std::getline(ss, item, ';')) params.push_back(item.empty() ? 0 : std::stoi(item));
        if (params.empty()) params.push_back(0);
        sgr.Apply(params);
      }
      i = end + 1;
      continue;
    }
    std::size_t len = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
    if (row < 25 && col < 80) screen[row][col] = TermCell{text.substr(i, len), sgr.Attr()};
    ++col;
    i += len;
  }
  return screen;
}

// A private tmux server with one pane (80x25 unless told) running the
// given command.
class TmuxPane {
 public:
  TmuxPane(const std::string& dir, const std::string& command, int columns = 80,
           int rows = 25) {
    static int count = 0;
    socket_ = "zarn_test_" + std::to_string(getpid()) + "_" + std::to_string(++count);
    Tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " +
         std::to_string(rows) + " -c " + ShellQuoted(dir) + " " + ShellQuoted(command));
  }
  ~TmuxPane() { Tmux("kill-server"); }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Named keys (Enter, BSpace, NPage, F7, C-c ...).
  void Keys(const std::string& names) { Tmux("send-keys -t 0 " + names); }
  void Resize(int columns, int rows) {
    Tmux("resize-window -t 0 -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }
  // Characters typed as they are.
  void Type(const std::string& text) { Tmux("send-keys -t 0 -l " + ShellQuoted(text)); }
  // Bytes as the terminal sends them, in hexadecimal ("c3 a9").
  void SendBytes(const std::string& hex) { Tmux("send-keys -t 0 -H " + hex); }

  // The pane's rows, at least 25 of them.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    std::stringstream ss(Tmux("capture-pane -p -t 0"));
    std::string line;
    while (std::getline(ss, line)) rows.push_back(line);
    if (rows.size() < 25) rows.resize(25);
    return rows;
  }
  std::string Row(int row) { return Rows()[static_cast<std::size_t>(row - 1)]; }
  // Everything the pane has shown, the scrolled-off lines included.
  std::string History() { return Tmux("capture-pane -p -J -S -1000 -t 0"); }

  TermScreen Cells() { return ParseCapture(Tmux("capture-pane -p -e -t 0")); }
  int Attr(int column, int row) {
    return Cells()[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)].attr;
  }

  // 1-based (column, row).
  std::pair<int, int> Cursor() {
    std::string s = Tmux("display-message -p -t 0 '#{cursor_x} #{cursor_y}'");
    int x = -1, y = -1;
    std::sscanf(s.c_str(), "%d %d", &x, &y);
    return {x + 1, y + 1};
  }

  // Polls until the condition holds; false after ten seconds.
  bool WaitFor(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return condition();
  }
  bool WaitForRow(int row, const std::string& text) {
    return WaitFor([&] { return Row(row) == text; });
  }

 private:
  std::string Tmux(const std::string& args) {
    return Output("env -u TMUX tmux -L " + socket_ + " " + args + " 2>/dev/null");
  }
  std::string socket_;
};

// The prompt as the pane shows it (the trailing blank is no text there).
const std::string kShownPrompt = kPrompt.substr(0, kPrompt.size() - 1);

// Waits until the configuration screen asks for a command.
bool WaitForPrompt(TmuxPane& pane) { return pane.WaitForRow(22, kShownPrompt); }

ConfigRec SampleConfig() {
  ConfigRec c{};
  FillDefaults(c, "C:\\BBS\\TOP\\");
  c.SysPath.Assign("/srv/bbs/");
  return c;
}

std::string Bytes(const ConfigRec& c) {
  return std::string(reinterpret_cast<const char*>(&c), sizeof c);
}

std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

class ScreenInTmux : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed";
  }

  // The program with its arguments, its exit status written to a file
  // afterwards; the pane then stays as the program left it.
  std::string ProgramCommand(const std::string& args) {
    return ShellQuoted(ZarnTopBinary()) + " " + args + "; echo $? > " +
           ShellQuoted(status_dir_.File("status")) + "; exec sleep 600";
  }

  bool WaitForExit(TmuxPane& pane) {
    return pane.WaitFor([&] { return !status_dir_.Read("status").empty(); });
  }
  std::string Status() { return status_dir_.Read("status"); }

  TempDir dir_, status_dir_;
};

TEST_F(ScreenInTmux, FirstRunShowsTheDefaultsThenTheCreatedLine) {
  TmuxPane pane(dir_.path(), ProgramCommand("-TOPCALL"));
  ASSERT_TRUE(WaitForPrompt(pane)) << pane.History();

  std::vector<std::string> rows = pane.Rows();
  EXPECT_EQ(rows[0], "ZARN_TOP v1.05 Configuration");
  EXPECT_EQ(rows[1], "");
  EXPECT_EQ(rows[2], "!. Path to QUORVA.DAT      : C:\\QUORVA\\");
  EXPECT_EQ(rows[3].substr(0, 29 + dir_.path().size()),
            "#. Path to template files  : " + dir_.path());
  EXPECT_EQ(rows[5], "A. Top 10 Callers File     : TOPCALL");
  EXPECT_EQ(rows[6], "B. Top 10 Msg Poster File  : TOPPOST");
  EXPECT_EQ(rows[7], "C. Top 10 Uploaders File   : TOPUL");
  EXPECT_EQ(rows[8], "D. Top 10 Downloaders File : TOPDL");
  EXPECT_EQ(rows[10], "1. Bar Graph Hi Character    : " + kDarkShade);
  EXPECT_EQ(rows[11], "2. Bar Graph Hi Color (Fore) : 9");
  EXPECT_EQ(rows[12], "3. Bar Graph Hi Color (Back) : 1");
  EXPECT_EQ(rows[13], "4. Bar Graph Lo Character    : " + kLightShade);
  EXPECT_EQ(rows[14], "5. Bar Graph Lo Color (Fore) : 8");
  EXPECT_EQ(rows[15], "6. Bar Graph Lo Color (Back) : 0");
  EXPECT_EQ(rows[16], "7. Bar Graph Length          : 20");
  EXPECT_EQ(rows[18], "Example Bar Graph:");
  EXPECT_EQ(rows[19], Repeat(kDarkShade, 10) + Repeat(kLightShade, 10));

  TermScreen cells = pane.Cells();
  EXPECT_EQ(cells[0][0].attr, 14);
  EXPECT_EQ(cells[2][0].attr, 3);
  EXPECT_EQ(cells[16][31].attr, 3);
  EXPECT_EQ(cells[19][0].attr, 0x19);
  EXPECT_EQ(cells[19][9].attr, 0x19);
  EXPECT_EQ(cells[19][10].attr, 0x08);
  EXPECT_EQ(cells[19][19].attr, 0x08);
  EXPECT_EQ(cells[21][0].attr, 9);
  EXPECT_EQ(pane.Cursor(), std::make_pair(25, 22));
  EXPECT_FALSE(dir_.Exists(kConfigFileName));

  pane.Type("q");
  ASSERT_TRUE(WaitForExit(pane));
  EXPECT_EQ(Status(), "0\n");
  ASSERT_TRUE(pane.WaitForRow(1, "ZARN_TOP.CFG created.  Re-run ZARN_TOP to generate files."));
  rows = pane.Rows();
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(rows[row - 1], "") << row;
  EXPECT_EQ(pane.Attr(1, 1), 7);

  std::string saved = dir_.Read(kConfigFileName);
  ASSERT_EQ(saved.size(), 313u);
  EXPECT_EQ(saved.substr(0, 11), "\x0a" "C:\\QUORVA\\");
  EXPECT_EQ(saved.substr(102, 8), "\x07" "TOPCALL");
  EXPECT_EQ(saved.substr(306), std::string("\xb2\x09\x01\xb0\x08\x00\x14", 7));
  EXPECT_FALSE(dir_.Exists("TOPCALL.ASC"));
}

TEST_F(ScreenInTmux, ConfigSwitchShowsTheFileAndLeavesTheScreen) {
  ConfigRec config = SampleConfig();
  config.BarLength = 15;
  dir_.Write(kConfigFileName, Bytes(config));
  TmuxPane pane(dir_.path(), ProgramCommand("-config"));
  ASSERT_TRUE(WaitForPrompt(pane)) << pane.History();
  EXPECT_EQ(pane.Row(3), "!. Path to QUORVA.DAT      : /srv/bbs/");
  EXPECT_EQ(pane.Row(4), "#. Path to template files  : C:\\BBS\\TOP\\");
  EXPECT_EQ(pane.Row(17), "7. Bar Graph Length          : 15");
  EXPECT_EQ(pane.Row(20), Repeat(kDarkShade, 7) + Repeat(kLightShade, 7));

  // Keys outside the commands draw nothing.
  pane.Type("xz9");
  pane.Keys("Enter");
  pane.Type("Q");
  ASSERT_TRUE(WaitForExit(pane));
  EXPECT_EQ(Status(), "0\n");
  EXPECT_EQ(pane.Row(22), kPrompt + "Q");
  EXPECT_EQ(pane.Row(1), "ZARN_TOP v1.05 Configuration");
  EXPECT_EQ(pane.Row(17), "7. Bar Graph Length          : 15");
  EXPECT_EQ(pane.Cursor(), std::make_pair(1, 24));
  EXPECT_EQ(dir_.Read(kConfigFileName), Bytes(config));
}

TEST_F(ScreenInTmux, EditsADirectoryAColourAndTheLengthThenPgDnSaves) {
  dir_.Write(kConfigFileName, Bytes(SampleConfig()));
  TmuxPane pane(dir_.path(), ProgramCommand("-CONFIG"));
  ASSERT_TRUE(WaitForPrompt(pane)) << pane.History();

  // The directory editor opens over the value, in dark grey on light grey.
  pane.Type("!");
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Attr(30, 3) == 0x78; })) << pane.History();
  EXPECT_EQ(pane.Row(22), kPrompt + "!");
  EXPECT_EQ(pane.Attr(79, 3), 0x78);
  EXPECT_EQ(pane.Attr(29, 3), 3);
  EXPECT_EQ(pane.Cursor(), std::make_pair(39, 3));
  pane.Keys(Repeat("BSpace ", 9));
  pane.Type("/home/bbs");
  ASSERT_TRUE(pane.WaitForRow(3, "!. Path to QUORVA.DAT      : /HOME/BBS"));
  EXPECT_EQ(pane.Cursor(), std::make_pair(39, 3));
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitForRow(3, "!. Path to QUORVA.DAT      : /HOME/BBS\\")) << pane.History();

  // A colour, the editor left with Esc.
  pane.Type("2");
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Attr(32, 12) == 0x78; }));
  pane.Keys("BSpace");
  pane.Type("14");
  ASSERT_TRUE(pane.WaitForRow(12, "2. Bar Graph Hi Color (Fore) : 14"));
  pane.Keys("Escape");
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Attr(32, 12) == 3; })) << pane.History();
  EXPECT_EQ(pane.Row(12), "2. Bar Graph Hi Color (Fore) : 14");
  EXPECT_EQ(pane.Attr(1, 20), 0x1E);

  // The length steps on and the example bar follows.
  pane.Type("7");
  ASSERT_TRUE(pane.WaitForRow(17, "7. Bar Graph Length          : 40"));
  EXPECT_EQ(pane.Row(20), Repeat(kDarkShade, 20) + Repeat(kLightShade, 20));

  // F7 opens the callers' name.
  pane.Keys("F7");
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Attr(30, 6) == 0x78; }));
  pane.Type("x");
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Attr(30, 6) == 3; })) << pane.History();
  EXPECT_EQ(pane.Row(6), "A. Top 10 Callers File     : TOPCALLX");

  pane.Keys("NPage");
  ASSERT_TRUE(WaitForExit(pane));
  EXPECT_EQ(Status(), "0\n");
  EXPECT_EQ(pane.Row(22), kPrompt + "Q");

  ConfigRec expected = SampleConfig();
  expected.SysPath.Assign("/HOME/BBS\\");
  expected.BarHiFore = 14;
  expected.BarLength = 40;
  expected.OutCallers.Assign("TOPCALLX");
  EXPECT_EQ(dir_.Read(kConfigFileName), Bytes(expected));
}

// Ctrl-G and Ctrl-J typed into the character fields are stored as bytes 7
// and 10, and act when their rows are drawn: the bell shows nothing, the
// line feed moves everything after it down (the example bar's ten of them
// scroll the screen by eight rows), while the editors keep their rows.
TEST_F(ScreenInTmux, ControlBytesTypedIntoTheCharacterFields) {
  dir_.Write(kConfigFileName, Bytes(SampleConfig()));
  TmuxPane pane(dir_.path(), ProgramCommand("-CONFIG"));
  ASSERT_TRUE(WaitForPrompt(pane)) << pane.History();

  pane.Type("1");
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Attr(32, 11) == 0x78; }));
  pane.Keys("BSpace C-g Enter");
  ASSERT_TRUE(pane.WaitForRow(11, "1. Bar Graph Hi Character    :")) << pane.History();
  EXPECT_EQ(pane.Row(20), Repeat(kLightShade, 10));

  pane.Type("4");
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Attr(32, 14) == 0x78; }));
  pane.Keys("C-j Enter");
  ASSERT_TRUE(pane.WaitForRow(1, "D. Top 10 Downloaders File : TOPDL")) << pane.History();
  EXPECT_EQ(pane.Row(6), "4. Bar Graph Lo Character    :");
  EXPECT_EQ(pane.Row(7), "");
  EXPECT_EQ(pane.Row(8), "5. Bar Graph Lo Color (Fore) : 8");
  EXPECT_EQ(pane.Row(12), "Example Bar Graph:");
  EXPECT_EQ(pane.Row(25), kShownPrompt);

  // The editor of item 4 still opens on row 14; an empty result keeps 10.
  pane.Type("4");
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Attr(32, 14) == 0x78; })) << pane.History();
  pane.Keys("Escape");
  pane.Type("q");
  ASSERT_TRUE(WaitForExit(pane));
  EXPECT_EQ(Status(), "0\n");
  ConfigRec expected = SampleConfig();
  expected.BarHiChar = 7;
  expected.BarLoChar = 10;
  EXPECT_EQ(dir_.Read(kConfigFileName), Bytes(expected));
}

// Ctrl-C at the prompt and inside an editor: "^C", status 255, nothing
// saved, and the shell's terminal modes as they were before.
TEST_F(ScreenInTmux, CtrlCLeavesTheTerminalSane) {
  for (bool in_editor : {false, true}) {
    SCOPED_TRACE(in_editor ? "in the editor" : "at the prompt");
    TempDir dir;
    dir.Write(kConfigFileName, Bytes(SampleConfig()));
    TmuxPane pane(dir.path(), "env -u ENV PS1='sh> ' sh -i");
    ASSERT_TRUE(pane.WaitFor([&] { return pane.Row(1) == "sh>"; })) << pane.History();
    pane.Type("stty -g > modes_before");
    pane.Keys("Enter");
    pane.Type(ShellQuoted(ZarnTopBinary()) + " -CONFIG");
    pane.Keys("Enter");
    ASSERT_TRUE(WaitForPrompt(pane)) << pane.History();
    if (in_editor) {
      pane.Type("a");
      pane.Keys("BSpace");
      ASSERT_TRUE(pane.WaitFor([&] { return pane.Cursor() == std::make_pair(36, 6); }));
    }
    pane.Keys("C-c");
    ASSERT_TRUE(pane.WaitFor([&] {
      return pane.History().find("^C") != std::string::npos;
    })) << pane.History();

    pane.Type("echo status=$?");
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor([&] {
      return pane.History().find("\nstatus=255") != std::string::npos;
    })) << pane.History();
    // Typed characters show again: the terminal echoes.
    EXPECT_NE(pane.History().find("sh> echo status=$?"), std::string::npos);
    if (in_editor)
      EXPECT_NE(pane.History().find(": TOPCAL^C"), std::string::npos) << pane.History();
    else
      EXPECT_NE(pane.History().find(kPrompt + "^C"), std::string::npos) << pane.History();

    pane.Type("stty -g > modes_after; echo saved");
    pane.Keys("Enter");
    ASSERT_TRUE(pane.WaitFor([&] {
      return pane.History().find("\nsaved") != std::string::npos;
    })) << pane.History();
    EXPECT_FALSE(dir.Read("modes_before").empty());
    EXPECT_EQ(dir.Read("modes_after"), dir.Read("modes_before"));
    EXPECT_EQ(dir.Read(kConfigFileName), Bytes(SampleConfig()));
  }
}

// A save that fails ends the run through the run-time error exit, from key
// mode: the error line, the reason and its status, and the shell's modes
// back.
TEST_F(ScreenInTmux, RunTimeErrorExitLeavesTheTerminalSane) {
  // Not there, so a first run; its save fails: nothing may be created in
  // the folder the link points into.
  ASSERT_EQ(Shell("ln -s /sys/ZARN_TOP.CFG " + ShellQuoted(dir_.File(kConfigFileName))), 0);
  TmuxPane pane(dir_.path(), "env -u ENV PS1='sh> ' sh -i");
  ASSERT_TRUE(pane.WaitFor([&] { return pane.Row(1) == "sh>"; })) << pane.History();
  pane.Type("stty -g > modes_before; " + ShellQuoted(ZarnTopBinary()) +
            "; echo status=$?; stty -g > modes_after");
  pane.Keys("Enter");
  ASSERT_TRUE(WaitForPrompt(pane)) << pane.History();
  pane.Type("q");
  ASSERT_TRUE(pane.WaitFor([&] {
    return pane.History().find("\nstatus=5") != std::string::npos;
  })) << pane.History();
  EXPECT_NE(pane.History().find("\nRuntime error 005 at "), std::string::npos)
      << pane.History();
  // The reason on standard error comes once the modes are back: it starts
  // a row of its own, and so does the shell's next line after it.
  EXPECT_NE(pane.History().find("\nzarn_top: cannot create ZARN_TOP.CFG (" + dir_.path() +
                                "/ZARN_TOP.CFG): access denied (error 5)\nstatus=5"),
            std::string::npos)
      << pane.History();
  ASSERT_TRUE(pane.WaitFor([&] { return !dir_.Read("modes_after").empty(); }));
  EXPECT_FALSE(dir_.Read("modes_before").empty());
  EXPECT_EQ(dir_.Read("modes_after"), dir_.Read("modes_before"));
}

// A resize repaints the screen: shrunk below 25 rows the prompt stays on the
// last row with the cursor after it; grown again, the terminal shows the
// 80x25 screen and nothing else, whatever it kept or rewrapped meanwhile.
TEST_F(ScreenInTmux, ResizeRepaintsTheScreenAlone) {
  dir_.Write(kConfigFileName, Bytes(SampleConfig()));
  TmuxPane pane(dir_.path(), ProgramCommand("-CONFIG"));
  ASSERT_TRUE(WaitForPrompt(pane)) << pane.History();
  const std::vector<std::string> full = pane.Rows();

  pane.Resize(60, 20);
  ASSERT_TRUE(pane.WaitForRow(20, kShownPrompt)) << pane.History();
  EXPECT_EQ(pane.Row(1), "ZARN_TOP v1.05 Configuration");
  EXPECT_EQ(pane.Row(19), "Example Bar Graph:");
  EXPECT_TRUE(pane.WaitFor([&] { return pane.Cursor() == std::make_pair(25, 20); }));

  pane.Resize(100, 30);
  ASSERT_TRUE(pane.WaitFor([&] {
    std::vector<std::string> rows = pane.Rows();
    return rows.size() == 30 && rows[21] == full[21];
  })) << pane.History();
  std::vector<std::string> rows = pane.Rows();
  for (int row = 1; row <= 30; ++row)
    EXPECT_EQ(rows[row - 1], row <= 25 ? full[row - 1] : "") << "row " << row;
  EXPECT_TRUE(pane.WaitFor([&] { return pane.Cursor() == std::make_pair(25, 22); }));

  pane.Type("q");
  ASSERT_TRUE(WaitForExit(pane));
  EXPECT_EQ(Status(), "0\n");
}

TEST_F(ScreenInTmux, SmallTerminalIsToldAndTheScreenStillWorks) {
  dir_.Write(kConfigFileName, Bytes(SampleConfig()));
  TmuxPane pane(dir_.path(), ProgramCommand("-CONFIG"), 60, 20);
  ASSERT_TRUE(pane.WaitForRow(2, "Terminal 60x20 is too small: this screen needs 80x24."))
      << pane.History();
  EXPECT_EQ(pane.Row(1), "ZARN_TOP v1.05 Configuration");
  EXPECT_EQ(pane.Row(3), "!. Path to QUORVA.DAT      : /srv/bbs/");
  EXPECT_EQ(pane.Attr(1, 2), 12);
  pane.Type("7");
  ASSERT_TRUE(pane.WaitForRow(17, "7. Bar Graph Length          : 40")) << pane.History();
  pane.Type("q");
  ASSERT_TRUE(WaitForExit(pane));
  EXPECT_EQ(Status(), "0\n");
  ConfigRec expected = SampleConfig();
  expected.BarLength = 40;
  EXPECT_EQ(dir_.Read(kConfigFileName), Bytes(expected));
}

// A resize while the first byte of a UTF-8 character waits for its rest
// repaints at once: the folded 60x20 layout and its notice go without
// another key.
TEST_F(ScreenInTmux, AResizeInsideACharacterRepaintsAtOnce) {
  dir_.Write(kConfigFileName, Bytes(SampleConfig()));
  TmuxPane pane(dir_.path(), ProgramCommand("-CONFIG"), 60, 20);
  ASSERT_TRUE(pane.WaitForRow(2, "Terminal 60x20 is too small: this screen needs 80x24."))
      << pane.History();
  pane.SendBytes("c3");
  pane.Resize(80, 25);
  ASSERT_TRUE(pane.WaitFor([&] {
    return pane.Row(2).empty() && pane.Row(22) == kShownPrompt;
  })) << pane.History();
  EXPECT_EQ(pane.Row(1), "ZARN_TOP v1.05 Configuration");
  EXPECT_EQ(pane.Row(20), Repeat(kDarkShade, 10) + Repeat(kLightShade, 10));

  pane.Type("q");
  ASSERT_TRUE(WaitForExit(pane));
  EXPECT_EQ(Status(), "0\n");
  EXPECT_EQ(dir_.Read(kConfigFileName), Bytes(SampleConfig()));
}

// The screen fits 24 rows: an 80x24 terminal gets no notice, and every
// row up to the prompt shows; a notice that a resize made wrong goes at the
// repaint, and one that a resize made right comes.
TEST_F(ScreenInTmux, TwentyFourRowsAreEnoughAndTheNoticeFollowsResizes) {
  dir_.Write(kConfigFileName, Bytes(SampleConfig()));
  TmuxPane pane(dir_.path(), ProgramCommand("-CONFIG"), 80, 24);
  ASSERT_TRUE(WaitForPrompt(pane)) << pane.History();
  EXPECT_EQ(pane.Row(1), "ZARN_TOP v1.05 Configuration");
  EXPECT_EQ(pane.Row(2), "");
  EXPECT_EQ(pane.Row(3), "!. Path to QUORVA.DAT      : /srv/bbs/");
  // An entry moves the cursor two rows down from the prompt: still row 24.
  pane.Type("7");
  ASSERT_TRUE(pane.WaitForRow(17, "7. Bar Graph Length          : 40")) << pane.History();
  EXPECT_EQ(pane.Row(1), "ZARN_TOP v1.05 Configuration");
  EXPECT_EQ(pane.Row(2), "");

  pane.Resize(70, 20);
  ASSERT_TRUE(pane.WaitForRow(2, "Terminal 70x20 is too small: this screen needs 80x24."))
      << pane.History();
  pane.Resize(80, 25);
  ASSERT_TRUE(pane.WaitFor([&] {
    return pane.Row(2).empty() && pane.Row(22) == kShownPrompt;
  })) << pane.History();
  EXPECT_EQ(pane.Row(1), "ZARN_TOP v1.05 Configuration");

  pane.Type("q");
  ASSERT_TRUE(WaitForExit(pane));
  EXPECT_EQ(Status(), "0\n");
}

// At a terminal with standard error redirected, every line the screen
// showed outside the configuration screen is in the file as plain text:
// the progress lines of a run, and the QUORVA.DAT error lines with their
// reason.
TEST_F(ScreenInTmux, RedirectedStandardErrorLogsEveryLine) {
  ASSERT_EQ(Shell("cp -r " + ShellQuoted(std::string(ZARN_SOURCE_DIR) + "/examples/sample-bbs/.") +
                  " " + ShellQuoted(dir_.path())),
            0);
  const std::string banner =
      "\nZARN_TOP.EXE: Top 10 Generator for Quorva BBS.  Version 1.05.\n"
      "Copyright (C) 2026 The ZARN_TOP developers.  Free for every sysop.\n\n";
  {
    TmuxPane pane(dir_.path(), ProgramCommand("-ALL 2>" + ShellQuoted(status_dir_.File("log"))));
    ASSERT_TRUE(WaitForExit(pane));
    EXPECT_EQ(Status(), "0\n");
    EXPECT_NE(pane.History().find("Creating Top 10 Downloaders : TOPDL.ASC/ANS"), std::string::npos);
    EXPECT_EQ(status_dir_.Read("log"),
              banner +
                  "Creating Top 10 Callers     : TOPCALL.ASC/ANS\n"
                  "Creating Top 10 Posters     : TOPPOST.ASC/ANS\n"
                  "Creating Top 10 Uploaders   : TOPUL.ASC/ANS\n"
                  "Creating Top 10 Downloaders : TOPDL.ASC/ANS\n");
  }
  ASSERT_EQ(Shell("rm -r " + ShellQuoted(dir_.path() + "/QUORVA") + " && rm " +
                  ShellQuoted(status_dir_.File("status"))),
            0);
  TmuxPane pane(dir_.path(), ProgramCommand("-TOPCALL 2>" + ShellQuoted(status_dir_.File("log"))));
  ASSERT_TRUE(WaitForExit(pane));
  EXPECT_EQ(Status(), "3\n");
  EXPECT_EQ(status_dir_.Read("log"),
            banner +
                "ERROR: Unable to find QUORVA.DAT.\n\n"
                "Make sure the path to QUORVA.DAT in the configuration is set\n"
                "correctly.  Run ZARN_TOP.EXE -CONFIG and check the settings.\n"
                "QUORVA\\QUORVA.DAT (" + dir_.path() + "/QUORVA/QUORVA.DAT): path not found (error 3)\n");
}

// A first run at a terminal whose standard input is at its end: no key
// can be typed on the screen, so the log says where ZARN_TOP.CFG was looked
// for, and the run ends at once as at Ctrl-Break, saving nothing.  The
// screen itself stays out of the log.
TEST_F(ScreenInTmux, FirstRunWithInputAtItsEndEndsAt255) {
  TmuxPane pane(dir_.path(),
                ProgramCommand("-ALL </dev/null 2>" + ShellQuoted(status_dir_.File("log"))));
  ASSERT_TRUE(WaitForExit(pane));
  EXPECT_EQ(Status(), "255\n");
  EXPECT_FALSE(dir_.Exists(kConfigFileName));
  const std::string log = status_dir_.Read("log");
  EXPECT_NE(log.find("Free for every sysop.\n\nNo ZARN_TOP.CFG found in " + dir_.path() +
                     ".\n^C\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Configuration"), std::string::npos) << log;
}

// Keys from standard input at a terminal: the screen shows on the
// terminal, the keys typed into the pipe drive it.
TEST_F(ScreenInTmux, KeysFromRedirectedStandardInput) {
  dir_.Write(kConfigFileName, Bytes(SampleConfig()));
  TmuxPane pane(dir_.path(), "printf 7q | " + ProgramCommand("-CONFIG"));
  ASSERT_TRUE(WaitForExit(pane));
  EXPECT_EQ(Status(), "0\n");
  EXPECT_EQ(pane.Row(17), "7. Bar Graph Length          : 40");
  ConfigRec expected = SampleConfig();
  expected.BarLength = 40;
  EXPECT_EQ(dir_.Read(kConfigFileName), Bytes(expected));
}

}  // namespace
