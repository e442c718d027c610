// The SGR forms of the terminal console (xterm and the Linux console) and
// of the bulletin writers (ANSI files, terminal text with and without iCE
// colours), for plain, bright, blinking and both.
#include "base/sgr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr SgrForm kTerminal{};
constexpr SgrForm kLinuxConsole{BrightForeground::kBold};
constexpr SgrForm kAnsiFile{BrightForeground::kBold, BlinkMode::kBlink, true};
constexpr SgrForm kIce{BrightForeground::kHighColours, BlinkMode::kIceColours};

TEST(Sgr, EachFormOfEachKindOfAttribute) {
  struct Case {
    SgrForm form;
    std::uint8_t attr;
    const char* sgr;
  } cases[] = {
      {kTerminal, 0x07, "\x1b[0;37;40m"},
      {kTerminal, 0x63, "\x1b[0;36;43m"},  // cyan on brown: the BGR to RGB order
      {kTerminal, 0x1E, "\x1b[0;93;44m"},
      {kTerminal, 0x08, "\x1b[0;90;40m"},
      {kTerminal, 0xC9, "\x1b[0;94;41;5m"},
      {kTerminal, 0xFF, "\x1b[0;97;47;5m"},
      {kLinuxConsole, 0x04, "\x1b[0;31;40m"},
      {kLinuxConsole, 0x1E, "\x1b[0;1;33;44m"},
      {kLinuxConsole, 0xC9, "\x1b[0;1;34;41;5m"},
      {kAnsiFile, 0x07, "\x1b[0;37;40m"},
      {kAnsiFile, 0x1E, "\x1b[0;1;33;44m"},
      {kAnsiFile, 0x84, "\x1b[0;5;31;40m"},
      {kAnsiFile, 0xC9, "\x1b[0;1;5;34;41m"},
      {kIce, 0x17, "\x1b[0;37;44m"},
      {kIce, 0x9E, "\x1b[0;93;104m"},
      {kIce, 0xF0, "\x1b[0;30;107m"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    AppendSgr(out, c.attr, c.form);
    EXPECT_EQ(out, std::string("x") + c.sgr) << "attribute " << int(c.attr);
  }
}

}  // namespace
