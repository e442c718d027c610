// Windows console key events to PC key codes: the translation itself, and
// events injected into a real console (when the tests have one) read back
// through the console device.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/console_keys_win32.h"
#include "console/key_decoder.h"
#include "console/terminal_device.h"

namespace {

// Builds a single event with a repeat count of 1, by default a press with no modifier held. A ch
// of 0 stands for a key without a character and sends PcKeyCodes on to the virtual key and then
// the scan code.
KEY_EVENT_RECORD Key(WORD vk, WORD scan, wchar_t ch, bool down = true, DWORD state = 0) {
  KEY_EVENT_RECORD key{};
  key.bKeyDown = down;
  key.wRepeatCount = 1;
  key.wVirtualKeyCode = vk;
  key.wVirtualScanCode = scan;
  key.uChar.UnicodeChar = ch;
  key.dwControlKeyState = state;
  return key;
}

// Appends code by code, so a 0 stays in the string; a literal turned into a string would end
// there.
std::string Codes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}

struct KeyCase {
  const char* name;
  KEY_EVENT_RECORD key;
  std::string codes;
};

TEST(PcKeyCodes, CharactersScanCodesAndIgnoredEvents) {
  // Both Esc rows expect the same code, since the virtual key stands in for a character of 0. F11
  // arrives with scan code 87 but must give 133, so the choice has to go by the virtual key. A
  // scan code of 0 gives nothing, not two zeros.
  const KeyCase cases[] = {
      {"letter", Key('A', 30, L'a'), "a"},
      {"Enter", Key(VK_RETURN, 28, L'\r'), "\r"},
      {"Esc", Key(VK_ESCAPE, 1, 0x1b), "\x1b"},
      {"Esc without its character", Key(VK_ESCAPE, 1, 0), "\x1b"},
      {"Enter without its character", Key(VK_RETURN, 28, 0), "\r"},
      {"no key named at all", Key(0, 0, 0), ""},
      {"Backspace", Key(VK_BACK, 14, L'\b'), "\b"},
      {"Tab", Key(VK_TAB, 15, L'\t'), "\t"},
      {"Ctrl-J", Key('J', 36, L'\n', true, LEFT_CTRL_PRESSED), "\n"},
      {"e acute is 130 in code page 437", Key(0xDE, 40, L'\u00e9'), Codes({130})},
      {"full block is 219", Key(0, 0, L'\u2588'), Codes({219})},
      {"no code page 437 glyph", Key(0, 0, L'\u20ac'), ""},
      {"Up", Key(VK_UP, scan::kUp, 0, true, ENHANCED_KEY), Codes({0, scan::kUp})},
      {"Home", Key(VK_HOME, scan::kHome, 0), Codes({0, scan::kHome})},
      {"End", Key(VK_END, scan::kEnd, 0), Codes({0, scan::kEnd})},
      {"PgDn", Key(VK_NEXT, scan::kPgDn, 0), Codes({0, scan::kPgDn})},
      {"Del", Key(VK_DELETE, scan::kDel, 0), Codes({0, scan::kDel})},
      {"F1", Key(VK_F1, scan::kF1, 0), Codes({0, scan::kF1})},
      {"F10", Key(VK_F10, scan::kF10, 0), Codes({0, scan::kF10})},
      {"F11 has its extended code", Key(VK_F11, 87, 0), Codes({0, scan::kF11})},
      {"F12 has its extended code", Key(VK_F12, 88, 0), Codes({0, scan::kF12})},
      {"release", Key('A', 30, L'a', false), ""},
      {"Shift alone", Key(VK_SHIFT, 42, 0), ""},
      {"Ctrl alone", Key(VK_CONTROL, 29, 0), ""},
      {"Alt alone", Key(VK_MENU, 56, 0), ""},
      {"Caps Lock", Key(VK_CAPITAL, 58, 0), ""},
  };
  // EXPECT lets the later rows run after a mismatch, and the name tells which row failed.
  for (const KeyCase& c : cases) EXPECT_EQ(PcKeyCodes(c.key), c.codes) << c.name;
}

// Events written into the console's input buffer come back as the codes
// ZARN_TOP reads, held keys repeated.
class ConsoleInput : public ::testing::Test {
 protected:
  // A skip or failed assertion here keeps the test body from running, but TearDown still runs, so
  // it must cope with an invalid in_ and an empty device_.
  void SetUp() override {
    // CONIN$ reaches the console even when standard input is redirected; write access is needed to
    // inject events.
    in_ = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (in_ == INVALID_HANDLE_VALUE || !GetConsoleMode(in_, &mode))
      GTEST_SKIP() << "no console (run the tests on a terminal, e.g. under script)";
    int column = 0;
    int row = 0;
    device_ = OpenTerminalDevice(column, row);
    ASSERT_NE(device_, nullptr);
    // Events already waiting would otherwise be read ahead of the injected ones.
    FlushConsoleInputBuffer(in_);
  }
  void TearDown() override {
    device_.reset();
    if (in_ != INVALID_HANDLE_VALUE) CloseHandle(in_);
  }

  // A failed assertion returns from this helper only; the calling test goes on.
  void Inject(KEY_EVENT_RECORD key) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent = key;
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(in_, &record, 1, &written));
    ASSERT_EQ(written, 1u);
  }

  // Counts codes, not keys: a key without a character takes two. Asking for more than was injected
  // would wait for a real key press. A negative result ends the loop early, and the short string
  // then fails the comparison.
  std::string ReadCodes(int count) {
    std::string codes;
    for (int i = 0; i < count; ++i) {
      int code = device_->ReadKey(model_);
      if (code < 0) break;
      codes += static_cast<char>(code);
    }
    return codes;
  }

  HANDLE in_ = INVALID_HANDLE_VALUE;
  std::unique_ptr<ConsoleDevice> device_;
  ScreenModel model_;
};

TEST_F(ConsoleInput, KeysWithAndWithoutCharacters) {
  Inject(Key(VK_SHIFT, 42, 0));
  Inject(Key('Q', 16, L'Q', true, SHIFT_PRESSED));
  Inject(Key('Q', 16, L'Q', false, SHIFT_PRESSED));
  Inject(Key(VK_ESCAPE, 1, 0x1b));
  Inject(Key(VK_HOME, scan::kHome, 0, true, ENHANCED_KEY));
  Inject(Key(VK_END, scan::kEnd, 0, true, ENHANCED_KEY));
  Inject(Key(VK_F12, 88, 0));
  Inject(Key(VK_RETURN, 28, L'\r'));
  // Nine codes: Q, Esc and Enter give one each, Home, End and F12 two each; the Shift press and
  // the Q release give none.
  EXPECT_EQ(ReadCodes(9), Codes({'Q', 27, 0, scan::kHome, 0, scan::kEnd, 0, scan::kF12, 13}));
}

TEST_F(ConsoleInput, HeldKeyRepeatsAndDiscardThrowsTypedAheadKeysAway) {
  KEY_EVENT_RECORD held = Key(VK_DOWN, scan::kDown, 0, true, ENHANCED_KEY);
  held.wRepeatCount = 3;
  Inject(held);
  // One event with a repeat count of 3 gives the pair three times, thus six codes.
  EXPECT_EQ(ReadCodes(6), Codes({0, scan::kDown, 0, scan::kDown, 0, scan::kDown}));

  Inject(Key('x', 45, L'x'));
  Inject(Key('y', 21, L'y'));
  EXPECT_EQ(ReadCodes(1), "x");
  // At this point y is still unread; if it survived, the next read would give y instead of z.
  device_->DiscardInput();
  Inject(Key('z', 44, L'z'));
  EXPECT_EQ(ReadCodes(1), "z");
}

}  // namespace
