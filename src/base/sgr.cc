/*
 * Splits an attribute into colours and blink, then writes them as one SGR sequence in the order
 * the form asks for.
 */
#include "base/sgr.h"

namespace {

// The parameters are 1, 5, 30-37, 40-47, 90-97 and 100-107.
void AppendParameter(std::string& out, int n) {
  out += ';';
  if (n >= 100) out += '1';
  if (n >= 10) out += static_cast<char>('0' + (n / 10) % 10);
  out += static_cast<char>('0' + n % 10);
}

}  // namespace

void AppendSgr(std::string& out, std::uint8_t attr, SgrForm form) {
  CellColours c = ColoursOf(attr, form.blink);
  bool bold = form.bright == BrightForeground::kBold && c.fg >= 8;
  out += "\x1b[0";
  if (bold) AppendParameter(out, 1);
  if (form.flags_first && c.blink) AppendParameter(out, 5);
  // Attribute 0x1E has foreground 14, whose low bits 6 map to 3: 33 after bold, otherwise 93.
  AppendParameter(out, (c.fg < 8 || bold ? 30 : 90) + kAnsiOfPc[c.fg & 7]);
  AppendParameter(out, (c.bg < 8 ? 40 : 100) + kAnsiOfPc[c.bg & 7]);
  if (!form.flags_first && c.blink) AppendParameter(out, 5);
  out += 'm';
}
