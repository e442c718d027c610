// What terminfo tells about the keys of common terminal types.
#include <gtest/gtest.h>

#include "console/terminal_device.h"

namespace {

// Gives the scan code of the first entry whose bytes match exactly, and 0 when there is none, so a
// sequence terminfo does not name fails the comparison instead of reading past the list.
std::uint8_t ScanOf(const std::vector<KeySequence>& keys, const std::string& bytes) {
  for (const KeySequence& key : keys) {
    if (key.bytes == bytes) return key.scan;
  }
  return 0;
}

TEST(TerminalKeySequences, NamedByTerminfoForTheTerminalType) {
  std::vector<KeySequence> xterm = TerminalKeySequences("xterm");
  if (xterm.empty()) GTEST_SKIP() << "no terminfo entry for xterm on this machine";
  EXPECT_EQ(ScanOf(xterm, "\x1bOA"), scan::kUp);
  EXPECT_EQ(ScanOf(xterm, "\x1bOP"), scan::kF1);
  EXPECT_EQ(ScanOf(xterm, "\x1b[6~"), scan::kPgDn);
  EXPECT_EQ(ScanOf(xterm, "\x1b[24~"), scan::kF12);
  for (const KeySequence& key : xterm) {
    EXPECT_EQ(key.bytes[0], '\x1b') << "a one-byte key would hide a character";
    EXPECT_GT(key.bytes.size(), 1u);
  }

  // A missing entry leaves out just these two checks. GTEST_SKIP would return here and lose the
  // checks of the empty results below.
  std::vector<KeySequence> linux_console = TerminalKeySequences("linux");
  if (!linux_console.empty()) {
    EXPECT_EQ(ScanOf(linux_console, "\x1b[[A"), scan::kF1);
    EXPECT_EQ(ScanOf(linux_console, "\x1b[1~"), scan::kHome);
  }

  // An unknown name is refused by setupterm; the empty and null names are turned away before it is
  // called.
  EXPECT_TRUE(TerminalKeySequences("no-such-terminal-type").empty());
  EXPECT_TRUE(TerminalKeySequences("").empty());
  EXPECT_TRUE(TerminalKeySequences(nullptr).empty());
}

}  // namespace
