#include "base/escaped_text.h"

#include "base/cp437.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Calls put(byte, escaped) for each byte of text in order.
template <typename Put>
void EachByte(std::string_view bytes, Put put) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      put(byte, byte < 0x20 || byte == 0x7f);
      ++i;
      continue;
    }
    std::size_t next = i;
    char32_t code_point = 0;
    if (NextUtf8(bytes, next, code_point)) {
      const bool c1 = code_point >= 0x80 && code_point <= 0x9f;
      for (; i < next; ++i) put(static_cast<unsigned char>(bytes[i]), c1);
    } else {
      // A stray byte: 128 to 159 is a C1 control to a terminal that reads
      // 8-bit controls.
      put(byte, byte <= 0x9f);
      ++i;
    }
  }
}

}  // namespace

std::size_t AppendEscaped(char* buf, std::size_t size, std::size_t n, std::string_view bytes) {
  if (size == 0) return 0;
  bool full = false;
  EachByte(bytes, [&](unsigned char byte, bool escaped) {
    if (full) return;
    const std::size_t need = escaped ? 4 : 1;
    if (n + need >= size) {
      full = true;
      return;
    }
    if (escaped) {
      buf[n++] = '\\';
      buf[n++] = 'x';
      buf[n++] = kHex[byte >> 4];
      buf[n++] = kHex[byte & 0xf];
    } else {
      buf[n++] = static_cast<char>(byte);
    }
  });
  return n;
}

std::string EscapedText(std::string_view bytes) {
  // Most texts are printable ASCII: that part is copied whole.
  std::size_t plain = 0;
  while (plain < bytes.size() && bytes[plain] >= 0x20 && bytes[plain] < 0x7f) ++plain;
  std::string out(bytes.substr(0, plain));
  if (plain == bytes.size()) return out;
  out.reserve(bytes.size() + 8);
  EachByte(bytes.substr(plain), [&](unsigned char byte, bool escaped) {
    if (escaped) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += static_cast<char>(byte);
    }
  });
  return out;
}
