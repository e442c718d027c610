#include "console/console_keys_win32.h"

#include <cstdint>

#include "base/cp437.h"
#include "console/key_decoder.h"

namespace {

bool ModifierOnly(WORD vk) {
  switch (vk) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_CAPITAL: case VK_NUMLOCK:
    case VK_SCROLL: case VK_LSHIFT: case VK_RSHIFT: case VK_LCONTROL: case VK_RCONTROL:
    case VK_LMENU: case VK_RMENU: case VK_LWIN: case VK_RWIN: case VK_APPS:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string PcKeyCodes(const KEY_EVENT_RECORD& key) {
  if (!key.bKeyDown || ModifierOnly(key.wVirtualKeyCode)) return {};
  char32_t ch = key.uChar.UnicodeChar;
  if (ch != 0) {
    // Control characters (Enter, Esc, Tab, Backspace, Ctrl-letters) and
    // ASCII are their own codes; the rest is looked up in code page 437.
    if (ch < 0x80) return std::string(1, static_cast<char>(ch));
    std::uint8_t byte = 0;
    if (!Cp437FromGlyph(ch, byte)) return {};
    return std::string(1, static_cast<char>(byte));
  }
  // A console that leaves out the character of a character key (wine's
  // console on a terminal does so for Esc) still names the key.
  switch (key.wVirtualKeyCode) {
    case VK_ESCAPE: return std::string(1, static_cast<char>(chars::kEsc));
    case VK_RETURN: return std::string(1, static_cast<char>(chars::kEnter));
    case VK_BACK: return std::string(1, static_cast<char>(chars::kBackspace));
    case VK_TAB: return std::string(1, static_cast<char>(chars::kTab));
    default: break;
  }
  // The console gives the keyboard's scan code, which is the PC one; F11
  // and F12 have codes of their own in the PC's extended keys.
  std::uint8_t scan_code = static_cast<std::uint8_t>(key.wVirtualScanCode);
  if (key.wVirtualKeyCode == VK_F11) scan_code = scan::kF11;
  if (key.wVirtualKeyCode == VK_F12) scan_code = scan::kF12;
  if (scan_code == 0) return {};
  std::string codes(1, '\0');
  codes += static_cast<char>(scan_code);
  return codes;
}
