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

#include "console/key_codes.h"
#include "process/standard_streams.h"

// The next byte (0 to 255), kInputEnded, kInputInterrupted, or kNoByte
// when none came within the timeout.  A negative timeout waits for as long
// as it takes.
constexpr int kNoByte = -3;
using NextByte = std::function<int(int timeout_ms)>;

// A terminal's own sequence for a key (from terminfo).
struct KeySequence {
  std::string bytes;
  std::uint8_t scan = 0;
};

struct KeyDecoder {
  // Looked up first, before the forms every common terminal sends.
  std::vector<KeySequence> terminal_keys;
  // Bytes read ahead that belong to the keys after this one, or the first
  // bytes of a key that a signal cut, to be read again.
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
  int stop = 0;       // kInputEnded or kInputInterrupted when codes is empty
};

// Reads bytes until they make one key.  Sequences the decoder does not
// know are read to their end and dropped; an Esc that the rest of a
// sequence does not follow in time is the Esc key, and the bytes after it
// are keys of their own.  A signal or the end of the input stops it at
// once, also inside a key: that key is neither ended nor dropped, the
// next call goes on with it and waits for its rest from the start again,
// so only a wait without a signal ends a key.
DecodedKey DecodeKey(KeyDecoder& decoder, const NextByte& next);
