// Turns the bytes a terminal sends for keys into PC key codes: a character
// key gives its code, a key without a character gives 0 and its PC scan
// code.  No system calls here: bytes come through NextByte, so the decoder
// runs alike on a terminal and on a table of test bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The next byte (0 to 255), or one of these.  A negative timeout waits for
// as long as it takes.
constexpr int kNoByte = -1;       // none came within the timeout
constexpr int kBytesEnded = -2;   // end of input
constexpr int kBytesStopped = -3; // a signal came while waiting
using NextByte = std::function<int(int timeout_ms)>;

// PC scan codes of the keys without a character.
namespace scan {
constexpr std::uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63,
                       kF6 = 64, kF7 = 65, kF8 = 66, kF9 = 67, kF10 = 68,
                       kF11 = 133, kF12 = 134;
constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75,
                       kRight = 77, kEnd = 79, kDown = 80, kPgDn = 81,
                       kIns = 82, kDel = 83;
}  // namespace scan

// A terminal's own sequence for a key (from terminfo).
struct KeySequence {
  std::string bytes;
  std::uint8_t scan = 0;
};

struct KeyDecoder {
  // Looked up first, before the forms every common terminal sends.
  std::vector<KeySequence> terminal_keys;
  // Bytes read ahead that belong to the keys after this one.
  std::string pending;
  // How long an Esc waits for the next byte of a sequence: short, since a
  // lone Esc waits that long.
  int escape_wait_ms = 40;
  // How long a started sequence (ESC [, ESC O, a UTF-8 lead byte) waits
  // for its rest: longer, for links that split what the terminal sent.
  int sequence_wait_ms = 200;
};

struct DecodedKey {
  std::string codes;  // one code, or 0 and a scan code; empty when stopped
  int stop = 0;       // kBytesEnded or kBytesStopped when codes is empty
};

// Reads bytes until they make one key.  Sequences the decoder does not
// know are read to their end and dropped; an Esc that the rest of a
// sequence does not follow in time is the Esc key, and the bytes after it
// are keys of their own.
DecodedKey DecodeKey(KeyDecoder& decoder, const NextByte& next);
