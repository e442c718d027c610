// Terminal input from outside bytes: the decoder, with a few terminal key
// sequences taken from the input as well, turns any byte stream, with
// timeouts and signals between the bytes, into whole PC key codes and ends
// when the bytes do.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  KeyDecoder decoder;
  int sequences = input.ConsumeIntegralInRange(0, 3);
  for (int i = 0; i < sequences; ++i) {
    KeySequence seq;
    seq.bytes = input.ConsumeRandomLengthString(6);
    seq.scan = input.ConsumeIntegral<std::uint8_t>();
    decoder.terminal_keys.push_back(seq);
  }
  // The rest: a byte 0xF0 and above is an event instead of a byte (0xF0
  // a timeout, 0xF1 a signal), any other byte comes as it is; a byte 0xF2
  // and above is the byte minus 0x10.
  std::string stream = input.ConsumeRemainingBytesAsString();
  std::size_t at = 0;
  NextByte next = [&](int timeout_ms) {
    if (at >= stream.size()) return kInputEnded;
    unsigned char b = static_cast<unsigned char>(stream[at++]);
    if (b == 0xF0) return timeout_ms < 0 ? static_cast<int>(b) : kNoByte;
    if (b == 0xF1) return kInputInterrupted;
    return static_cast<int>(b >= 0xF2 ? b - 0x10 : b);
  };
  for (std::size_t keys = 0;; ++keys) {
    if (keys > 4 * stream.size() + 8) std::abort();  // no progress
    DecodedKey key = DecodeKey(decoder, next);
    if (key.codes.empty()) {
      if (key.stop != kInputEnded && key.stop != kInputInterrupted) std::abort();
      if (key.stop == kInputEnded) break;
      continue;
    }
    // One character code (never a lone 0, which would read as the start
    // of a scan code), or 0 and a scan code.
    if (key.codes.size() > 2 || (key.codes.size() == 2 && key.codes[0] != '\0') ||
        (key.codes.size() == 1 && key.codes[0] == '\0'))
      std::abort();
  }
  return 0;
}
