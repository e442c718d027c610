// The key decoder: bytes as a terminal sends them -> PC key codes.
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A burst of its own that stands for a signal (a resize, Ctrl-Break): it
// cuts the wait it comes in, and the burst after it follows at once.  In
// the codes DecodeAll gives it is where the decoder stopped for it.
const std::string kSignal = "<signal>";

// Bytes in bursts: within a burst they arrive at once, between two bursts
// the operator paused longer than any escape wait.  The first burst is no
// signal.
class Typist {
 public:
  explicit Typist(std::vector<std::string> bursts) : bursts_(std::move(bursts)) {
    if (bursts_.empty()) bursts_.push_back("");
  }

  int Next(int timeout_ms) {
    while (at_ == bursts_[burst_].size()) {
      if (burst_ + 1 == bursts_.size()) return timeout_ms >= 0 ? kNoByte : kInputEnded;
      bool after_signal = bursts_[burst_] == kSignal;
      ++burst_;
      at_ = 0;
      if (bursts_[burst_] == kSignal) {
        at_ = kSignal.size();
        return kInputInterrupted;
      }
      // A wait with a timeout runs out before the next burst comes.
      if (timeout_ms >= 0 && !after_signal) return kNoByte;
    }
    return static_cast<unsigned char>(bursts_[burst_][at_++]);
  }

 private:
  std::vector<std::string> bursts_;
  std::size_t burst_ = 0;
  std::size_t at_ = 0;
};

// Every code the decoder gives until the bytes end.
std::string DecodeAll(KeyDecoder& decoder, std::vector<std::string> bursts) {
  Typist typist(std::move(bursts));
  NextByte next = [&typist](int timeout_ms) { return typist.Next(timeout_ms); };
  std::string codes;
  for (int guard = 0; guard < 100; ++guard) {
    DecodedKey key = DecodeKey(decoder, next);
    if (key.codes.empty() && key.stop == kInputInterrupted) {
      codes += kSignal;
      continue;
    }
    if (key.codes.empty()) {
      EXPECT_EQ(key.stop, kInputEnded);
      return codes;
    }
    EXPECT_TRUE(key.codes.size() == 1 || (key.codes.size() == 2 && key.codes[0] == '\0'))
        << "one code, or 0 and a scan code";
    codes += key.codes;
  }
  ADD_FAILURE() << "decoder never reached the end";
  return codes;
}

std::string Scan(std::uint8_t code) { return std::string{'\0', static_cast<char>(code)}; }

struct KeyCase {
  std::vector<std::string> bursts;
  std::string codes;
};

std::string Show(const std::string& bytes) {
  std::string out;
  for (unsigned char ch : bytes) {
    if (ch >= 33 && ch < 127) {
      out += static_cast<char>(ch);
    } else {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", ch);
      out += buf;
    }
  }
  return out;
}

void ExpectKeys(const std::vector<KeyCase>& cases, KeyDecoder decoder = {}) {
  for (const KeyCase& c : cases) {
    std::string input;
    for (const std::string& b : c.bursts) input += Show(b) + " | ";
    KeyDecoder fresh = decoder;
    EXPECT_EQ(Show(DecodeAll(fresh, c.bursts)), Show(c.codes)) << "input " << input;
  }
}

TEST(KeyDecoder, CharacterKeysAsThemselves) {
  ExpectKeys({
      {{"aZ 1~"}, "aZ 1~"},
      {{"\t\x03\x01\x1a"}, "\t\x03\x01\x1a"},
      {{"\r"}, "\r"},
      {{"\n"}, "\n"},      // Ctrl-J, a character of its own (Enter sends CR)
      {{"\x7f"}, "\b"},    // Backspace as most terminals send it
      {{"\b"}, "\b"},
      {{std::string("a\0b", 3)}, "ab"},  // a bare 0 would pass for a scan code
  });
}

TEST(KeyDecoder, SequencesOfTheCommonTerminals) {
  using namespace scan;
  ExpectKeys({
      // xterm / VT100 cursor keys, normal and application mode
      {{"\x1b[A\x1b[B\x1b[C\x1b[D"}, Scan(kUp) + Scan(kDown) + Scan(kRight) + Scan(kLeft)},
      {{"\x1bOA\x1bOB\x1bOC\x1bOD"}, Scan(kUp) + Scan(kDown) + Scan(kRight) + Scan(kLeft)},
      // Home and End in all their forms
      {{"\x1b[H\x1b[F\x1bOH\x1bOF"}, Scan(kHome) + Scan(kEnd) + Scan(kHome) + Scan(kEnd)},
      {{"\x1b[1~\x1b[4~\x1b[7~\x1b[8~"}, Scan(kHome) + Scan(kEnd) + Scan(kHome) + Scan(kEnd)},
      {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, Scan(kIns) + Scan(kDel) + Scan(kPgUp) + Scan(kPgDn)},
      // F1-F4 as SS3 (xterm) and VT220 numbers (rxvt, PuTTY)
      {{"\x1bOP\x1bOQ\x1bOR\x1bOS"}, Scan(kF1) + Scan(kF2) + Scan(kF3) + Scan(kF4)},
      {{"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"},
       Scan(kF1) + Scan(kF2) + Scan(kF3) + Scan(kF4) + Scan(kF5)},
      {{"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"},
       Scan(kF6) + Scan(kF7) + Scan(kF8) + Scan(kF9) + Scan(kF10) + Scan(kF11) + Scan(kF12)},
      // the Linux console's F1-F5
      {{"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"},
       Scan(kF1) + Scan(kF2) + Scan(kF3) + Scan(kF4) + Scan(kF5)},
      // modifiers are left out: Ctrl-Up is Up, Shift-F1 is F1, rxvt Ctrl-Del is Del
      {{"\x1b[1;5A\x1b[1;2P\x1b[3;5~\x1b[3^\x1b[2$\x1b[5@"},
       Scan(kUp) + Scan(kF1) + Scan(kDel) + Scan(kDel) + Scan(kIns) + Scan(kPgUp)},
      // typed quickly, between characters
      {{"ab\x1b[Bc\x1b[6~d"}, "ab" + Scan(kDown) + "c" + Scan(kPgDn) + "d"},
  });
}

TEST(KeyDecoder, EscAloneOrBeforeAnotherKey) {
  ExpectKeys({
      {{"\x1b"}, "\x1b"},                      // Esc as the last key
      {{"\x1b", "a"}, "\x1b" "a"},             // Esc, a pause, a key
      {{"\x1b", "\x1b"}, "\x1b\x1b"},          // Esc pressed twice
      {{"\x1bx"}, "\x1bx"},                    // Esc and a letter typed quickly
      {{"\x1b\x1b[A"}, "\x1b" + Scan(scan::kUp)},  // Esc, then Up at once
      {{"\x1b\r"}, "\x1b\r"},
  });
}

TEST(KeyDecoder, PartialAndUnknownSequences) {
  ExpectKeys({
      // the rest never came: Esc, then the bytes as keys
      {{"\x1b[", "A"}, "\x1b[A"},
      {{"\x1bO"}, "\x1bO"},
      {{"\x1b[1;"}, "\x1b[1;"},
      // complete but unknown: dropped whole, the next key survives
      {{"\x1b[99~x"}, "x"},
      {{"\x1b[Zy"}, "y"},
      {{"\x1b[200~z"}, "z"},
      {{"\x1bOxq"}, "q"},
      {{"\x1b[5A"}, ""},  // a number before a letter is no key
      // broken off by a control byte: that byte is the next key
      {{"\x1b[1\r"}, "\r"},
      // runaway parameters are cut off and dropped
      {{"\x1b[" + std::string(40, '1') + "~k"}, "k"},
  });
}

TEST(KeyDecoder, Utf8ToCodePage437) {
  ExpectKeys({
      {{"\xC3\xA9"}, "\x82"},           // é
      {{"\xC3\x9F"}, "\xE1"},           // ß
      {{"\xE2\x96\x91\xE2\x96\x93"}, "\xB0\xB2"},  // ░ ▓, the bar characters
      {{"\xE2\x98\xBA"}, "\x01"},       // ☺
      {{"\xC2\xA0"}, "\xFF"},
      {{"\xE2\x82\xAC" "e"}, "e"},         // € has no code: dropped
      {{"\xF0\x9F\x98\x80!"}, "!"},     // neither has an emoji
      {{"\x80\xBFq"}, "q"},             // stray continuation bytes
      {{"\xC3q"}, "q"},                 // a lead byte without its tail
      {{"\xC3", "\xA9"}, ""},           // ... or with its tail too late
      {{"\xC0\xA0w"}, "w"},             // overlong forms are not UTF-8
      {{"\xE0\x83\x87x"}, "x"},         // nor is a 3-byte form of \u00C7
      {{"\xE2\x96\xC3\xA9"}, "\x82"},    // a broken tail: the next lead starts afresh
  });
}

// A signal while a key is unfinished (a resize, or a break the console
// must see at once) stops the decoder there; the key goes on at the next
// call, the bytes after the signal joining those before it.  The wait that
// the signal cut starts again whole.
TEST(KeyDecoder, AKeyCutByASignalGoesOnAfterIt) {
  using namespace scan;
  ExpectKeys({
      {{"\x1b[", kSignal, "A"}, kSignal + Scan(kUp)},
      {{"\x1bO", kSignal, "Q"}, kSignal + Scan(kF2)},  // not Esc, O and Q
      {{"\x1b", kSignal, "[A"}, kSignal + Scan(kUp)},
      {{"\x1b[[", kSignal, "B"}, kSignal + Scan(kF2)},
      {{"\x1b[1", kSignal, "5", kSignal, "~"}, kSignal + kSignal + Scan(kF5)},
      {{"\x1b[" + std::string(40, '1'), kSignal, "~k"}, kSignal + "k"},
      {{"\xC3", kSignal, "\xA9"}, kSignal + "\x82"},
      {{"\xE2\x96", kSignal, "\x91"}, kSignal + "\xB0"},
      {{"\xF0\x9F\x98", kSignal, "\x80!"}, kSignal + "!"},
      // between two keys it cuts nothing
      {{"a", kSignal, "b"}, "a" + kSignal + "b"},
      // a pause after the signal still ends the key
      {{"\x1b[", kSignal, "", "A"}, kSignal + "\x1b[A"},
      {{"\x1b", kSignal, "", "x"}, kSignal + "\x1bx"},
      {{"\xC3", kSignal, "", "q"}, kSignal + "q"},
  });
  KeyDecoder decoder;
  decoder.terminal_keys = {{"\x1b!x", kF5}};
  ExpectKeys({{{"\x1b!", kSignal, "x"}, kSignal + Scan(kF5)}}, decoder);

  // The waits: the one cut by the signal comes again in full.
  const int events[] = {0x1b, '[', kInputInterrupted, 'A'};
  std::vector<int> waits;
  std::size_t at = 0;
  NextByte next = [&](int timeout_ms) {
    waits.push_back(timeout_ms);
    return at < std::size(events) ? events[at++] : kNoByte;
  };
  KeyDecoder fresh;
  EXPECT_EQ(DecodeKey(fresh, next).stop, kInputInterrupted);
  EXPECT_EQ(DecodeKey(fresh, next).codes, Scan(kUp));
  EXPECT_EQ(waits, (std::vector<int>{-1, 40, 200, 200}));
}

TEST(KeyDecoder, TerminalKeysFromTerminfoComeFirst) {
  KeyDecoder decoder;
  decoder.terminal_keys = {
      {"\x1bOw", scan::kF9},   // an SS3 form the common table lacks
      {"\x1b!x", scan::kF5},   // a shape that is neither CSI nor SS3
      {"\x1b[A", scan::kDown}, // the terminal's word beats the common forms
  };
  ExpectKeys({
      {{"\x1bOw"}, Scan(scan::kF9)},
      {{"\x1b!x"}, Scan(scan::kF5)},
      {{"\x1b!y"}, "\x1b!y"},          // not that key after all: Esc, then keys
      {{"\x1b!", "x"}, "\x1b!x"},
      {{"\x1b[A\x1b[B"}, Scan(scan::kDown) + Scan(scan::kDown)},
  }, decoder);
}

// A lone Esc costs only the short wait; a sequence once started waits
// longer for its rest.
TEST(KeyDecoder, WaitsShortAfterEscAndLongerInsideASequence) {
  struct Case {
    std::string bytes;
    std::vector<int> waits;
  } cases[] = {
      {"\x1b", {-1, 40}},
      {"\x1b[A", {-1, 40, 200}},
      {"\x1b[15~", {-1, 40, 200, 200, 200}},
      {"\xc3\xa9", {-1, 200}},
      {"a", {-1}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    std::vector<int> waits;
    std::size_t at = 0;
    NextByte next = [&](int timeout_ms) {
      waits.push_back(timeout_ms);
      return at < c.bytes.size() ? static_cast<unsigned char>(c.bytes[at++]) : kNoByte;
    };
    DecodeKey(decoder, next);
    EXPECT_EQ(waits, c.waits) << Show(c.bytes);
  }
}

TEST(KeyDecoder, StopsWithTheInputAndKeepsWhatWasReadAhead) {
  KeyDecoder decoder;
  Typist typist({"\x1b" "ab"});
  NextByte next = [&typist](int timeout_ms) { return typist.Next(timeout_ms); };
  EXPECT_EQ(DecodeKey(decoder, next).codes, "\x1b");
  EXPECT_EQ(decoder.pending, "a");
  EXPECT_EQ(DecodeKey(decoder, next).codes, "a");
  EXPECT_EQ(DecodeKey(decoder, next).codes, "b");
  DecodedKey end = DecodeKey(decoder, next);
  EXPECT_EQ(end.codes, "");
  EXPECT_EQ(end.stop, kInputEnded);

  NextByte stopped = [](int) { return kInputInterrupted; };
  EXPECT_EQ(DecodeKey(decoder, stopped).stop, kInputInterrupted);

  // The end inside a key stops at once too: no Esc or bytes of a key that
  // nobody finished.
  const int events[] = {0x1b, 'O', kInputEnded};
  std::size_t at = 0;
  NextByte cut = [&](int) { return at < std::size(events) ? events[at++] : kInputEnded; };
  DecodedKey cut_key = DecodeKey(decoder, cut);
  EXPECT_EQ(cut_key.codes, "");
  EXPECT_EQ(cut_key.stop, kInputEnded);
}

}  // namespace
