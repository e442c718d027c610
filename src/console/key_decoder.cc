#include "console/key_decoder.h"

#include "base/cp437.h"

namespace {

constexpr std::size_t kLongestSequence = 32;

int Get(KeyDecoder& decoder, const NextByte& next, int timeout_ms) {
  if (!decoder.pending.empty()) {
    int byte = static_cast<unsigned char>(decoder.pending.front());
    decoder.pending.erase(0, 1);
    return byte;
  }
  return next(timeout_ms);
}

// Bytes read too far go back in front of what is still pending.
void PutBack(KeyDecoder& decoder, std::string_view bytes) {
  decoder.pending.insert(0, bytes);
}

std::string ScanKey(std::uint8_t scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

// Cursor keys and the SS3 / modified F1-F4 by their final letter.
std::uint8_t ScanOfLetter(char final) {
  switch (final) {
    case 'A': return scan::kUp;
    case 'B': return scan::kDown;
    case 'C': return scan::kRight;
    case 'D': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P': return scan::kF1;
    case 'Q': return scan::kF2;
    case 'R': return scan::kF3;
    case 'S': return scan::kF4;
    default: return 0;
  }
}

// The VT220 numbered keys, ESC [ n ~ (rxvt ends modified ones in ^ $ @).
std::uint8_t ScanOfNumber(int number) {
  switch (number) {
    case 1: case 7: return scan::kHome;
    case 2: return scan::kIns;
    case 3: return scan::kDel;
    case 4: case 8: return scan::kEnd;
    case 5: return scan::kPgUp;
    case 6: return scan::kPgDn;
    case 11: return scan::kF1;
    case 12: return scan::kF2;
    case 13: return scan::kF3;
    case 14: return scan::kF4;
    case 15: return scan::kF5;
    case 17: return scan::kF6;
    case 18: return scan::kF7;
    case 19: return scan::kF8;
    case 20: return scan::kF9;
    case 21: return scan::kF10;
    case 23: return scan::kF11;
    case 24: return scan::kF12;
    default: return 0;
  }
}

// The first number of a parameter list such as "1;5" (modifiers after the
// semicolon are left out: Ctrl-Up is Up); -1 when there is none.
int FirstParameter(std::string_view params) {
  int value = -1;
  for (char ch : params) {
    if (ch == ';') break;
    if (ch < '0' || ch > '9') return -1;
    value = (value < 0 ? 0 : value) * 10 + (ch - '0');
    if (value > 1000) return -1;
  }
  return value;
}

// A complete ESC [ ... or ESC O ... sequence in the forms of xterm, VT220,
// rxvt, screen/tmux and the Linux console; 0 when none of them.
std::uint8_t ScanOfSequence(std::string_view seq) {
  char introducer = seq[1];
  char final = seq.back();
  if (introducer == '[' && seq.size() == 4 && seq[2] == '[') {
    // The Linux console's F1 to F5: ESC [ [ A to E.
    if (final >= 'A' && final <= 'E') return scan::kF1 + (final - 'A');
    return 0;
  }
  std::string_view params = seq.substr(2, seq.size() - 3);
  if (introducer == '[' && (final == '~' || final == '^' || final == '$' ||
                            final == '@')) {
    return ScanOfNumber(FirstParameter(params));
  }
  // Letters carry no number of their own, only modifiers ("1;5").
  if (!params.empty() && FirstParameter(params) > 1) return 0;
  return ScanOfLetter(final);
}

std::uint8_t LookUpTerminalKey(const KeyDecoder& decoder, std::string_view seq) {
  for (const KeySequence& key : decoder.terminal_keys) {
    if (key.bytes == seq) return key.scan;
  }
  return 0;
}

bool StartsATerminalKey(const KeyDecoder& decoder, std::string_view seq) {
  for (const KeySequence& key : decoder.terminal_keys) {
    if (key.bytes.size() > seq.size() && key.bytes.compare(0, seq.size(), seq) == 0) {
      return true;
    }
  }
  return false;
}

// The rest of a sequence after ESC did not come in time: the Esc key, and
// what came after it goes back to be read as keys.
DecodedKey LoneEsc(KeyDecoder& decoder, std::string_view seq) {
  PutBack(decoder, seq.substr(1));
  return DecodedKey{std::string(1, static_cast<char>(chars::kEsc)), 0};
}

// A signal or the end of the input came instead of the rest of a key.  The
// caller must hear of it now (a break cannot wait for a key nobody may
// finish), yet a resize must not decide the key: its bytes go back, and
// the next call reads them again and waits afresh for the rest.
DecodedKey Cut(KeyDecoder& decoder, std::string_view read, int stop) {
  PutBack(decoder, read);
  return DecodedKey{std::string(), stop};
}

// kNoByte is the wait running out; anything else below 0 stops the key.
bool Stopped(int byte) { return byte < 0 && byte != kNoByte; }

// After an ESC.  Returns the key, or empty codes for a dropped sequence.
DecodedKey DecodeEscape(KeyDecoder& decoder, const NextByte& next) {
  std::string seq(1, static_cast<char>(chars::kEsc));
  int byte = Get(decoder, next, decoder.escape_wait_ms);
  if (Stopped(byte)) return Cut(decoder, seq, byte);
  if (byte < 0) return LoneEsc(decoder, seq);
  seq += static_cast<char>(byte);

  if (byte != '[' && byte != 'O') {
    // A terminal's own sequence of another shape, or Esc and then a key
    // typed quickly (Alt-x sends ESC x).
    while (StartsATerminalKey(decoder, seq) && seq.size() < kLongestSequence) {
      if (std::uint8_t scan_code = LookUpTerminalKey(decoder, seq)) {
        return DecodedKey{ScanKey(scan_code), 0};
      }
      byte = Get(decoder, next, decoder.sequence_wait_ms);
      if (Stopped(byte)) return Cut(decoder, seq, byte);
      if (byte < 0) return LoneEsc(decoder, seq);
      seq += static_cast<char>(byte);
    }
    if (std::uint8_t scan_code = LookUpTerminalKey(decoder, seq)) {
      return DecodedKey{ScanKey(scan_code), 0};
    }
    return LoneEsc(decoder, seq);
  }

  // ESC [ or ESC O: parameter and intermediate bytes up to a final byte.
  bool too_long = false;
  for (;;) {
    byte = Get(decoder, next, decoder.sequence_wait_ms);
    // A runaway sequence read again from its first 32 bytes is cut off
    // there again, so what was skipped of it stays skipped.
    if (Stopped(byte)) return Cut(decoder, seq, byte);
    if (byte < 0) return too_long ? DecodedKey{} : LoneEsc(decoder, seq);
    if (byte < 0x20 || byte > 0x7E) {
      // Not part of any sequence: what was read is dropped, the byte is
      // the next key.
      PutBack(decoder, std::string(1, static_cast<char>(byte)));
      return DecodedKey{};
    }
    if (too_long) {
      // A runaway sequence is read to its end and dropped whole.
      if (byte >= 0x40) return DecodedKey{};
      continue;
    }
    seq += static_cast<char>(byte);
    bool linux_fkey = seq.size() == 3 && seq[1] == '[' && byte == '[';
    // rxvt ends its Shift-modified keys in "$" (ESC [ 2 $ is Shift-Ins).
    bool rxvt_shift = byte == '$' && seq[1] == '[';
    if ((byte >= 0x40 && !linux_fkey) || rxvt_shift) break;
    if (seq.size() >= kLongestSequence) too_long = true;
  }
  std::uint8_t scan_code = LookUpTerminalKey(decoder, seq);
  if (scan_code == 0) scan_code = ScanOfSequence(seq);
  if (scan_code == 0) return DecodedKey{};  // a key the program has no code for
  return DecodedKey{ScanKey(scan_code), 0};
}

// A UTF-8 character from the terminal, as its code page 437 byte.  Empty
// codes when it has none or the bytes are not UTF-8; bytes after the
// broken part (a lead byte without its tail and then a key) go back to be
// read as keys.
DecodedKey DecodeCharacter(KeyDecoder& decoder, const NextByte& next, int lead) {
  std::string read(1, static_cast<char>(lead));
  char32_t cp = 0;
  std::size_t length = 0;
  Utf8Status status;
  while ((status = DecodeUtf8(read, cp, length)) == Utf8Status::kIncomplete) {
    int byte = Get(decoder, next, decoder.sequence_wait_ms);
    if (Stopped(byte)) return Cut(decoder, read, byte);
    if (byte < 0) return DecodedKey{};
    read += static_cast<char>(byte);
  }
  if (status == Utf8Status::kInvalid) {
    PutBack(decoder, std::string_view(read).substr(length));
    return DecodedKey{};
  }
  std::uint8_t code = 0;
  if (!Cp437FromGlyph(cp, code)) return DecodedKey{};
  return DecodedKey{std::string(1, static_cast<char>(code)), 0};
}

}  // namespace

DecodedKey DecodeKey(KeyDecoder& decoder, const NextByte& next) {
  for (;;) {
    int byte = Get(decoder, next, -1);
    if (byte < 0) return DecodedKey{std::string(), byte};
    DecodedKey key;
    if (byte == chars::kEsc) {
      key = DecodeEscape(decoder, next);
    } else if (byte == 127 || byte == chars::kBackspace) {
      // Backspace, whichever the terminal sends
      key.codes = std::string(1, static_cast<char>(chars::kBackspace));
    } else if (byte == 0) {
      // Ctrl-Space: a lone 0 would be taken for the start of a scan code.
    } else if (byte < 128) {
      key.codes = std::string(1, static_cast<char>(byte));
    } else {
      key = DecodeCharacter(decoder, next, byte);
    }
    if (!key.codes.empty() || key.stop != 0) return key;
  }
}
