// A PC attribute byte as an ECMA-48 SGR sequence, in the forms that the
// terminal console and the bulletin writers send.
#pragma once

#include <cstdint>
#include <string>

#include "base/pc_colours.h"

// How the bright foreground colours 8 to 15 are sent.
enum class BrightForeground : std::uint8_t {
  kHighColours,  // 90 to 97
  kBold,         // bold and 30 to 37, for the Linux console and ANSI editors
};

struct SgrForm {
  BrightForeground bright = BrightForeground::kHighColours;
  // kIceColours sends the blink bit as a bright background, 100 to 107.
  BlinkMode blink = BlinkMode::kBlink;
  // Bold and blink ahead of the colours, as ANSI editors write them;
  // otherwise blink follows the colours.
  bool flags_first = false;
};

// Appends the sequence that sets attr from a reset: "ESC [ 0 ; ... m".
void AppendSgr(std::string& out, std::uint8_t attr, SgrForm form);
