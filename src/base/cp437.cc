/*
 * Converts between screen bytes, Unicode code points and UTF-8. GlyphOf looks a byte up in the
 * tables and Encode turns the result into UTF-8; both run at compile time to fill kUtf8, which
 * Cp437Utf8 reads. Cp437FromGlyph searches GlyphOf backwards, so a table edit changes both
 * directions together. DecodeUtf8 uses no table and keeps no state between calls; NextUtf8 uses it
 * to step through a text.
 */
#include "base/cp437.h"

#include <array>

namespace {

// Bytes 0 to 31, then 127, then 128 to 255.  Byte 0 is a blank cell.
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char32_t kHouse = 0x2302;
constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Takes 0 to 255 only. The order of the tests matters: 127 must be caught before the ASCII range
// passes it through. Byte 0x9E is 158, so it reads kHigh[30], 0x20A7.
constexpr char32_t GlyphOf(int byte) {
  if (byte < 32) return kLow[byte];
  if (byte == 127) return kHouse;
  if (byte < 128) return static_cast<char32_t>(byte);
  return kHigh[byte - 128];
}

struct Utf8 {
  // No terminating 0 follows the bytes, and a four-byte character fills the array, so readers must
  // go by length.
  char bytes[4] = {};
  std::uint8_t length = 0;
};

// The lead byte carries the top bits and each later byte six more: 0x2591 becomes E2 96 91.
constexpr Utf8 Encode(char32_t cp) {
  Utf8 out;
  if (cp < 0x80) {
    out.bytes[0] = static_cast<char>(cp);
    out.length = 1;
  } else if (cp < 0x800) {
    out.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    out.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    out.length = 2;
  } else if (cp < 0x10000) {
    out.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    out.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    out.length = 3;
  } else {
    out.bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
    out.bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out.bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out.bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
    out.length = 4;
  }
  return out;
}

constexpr std::array<Utf8, 256> MakeUtf8Table() {
  std::array<Utf8, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = Encode(GlyphOf(b));
  return table;
}

// Static storage, so the views that Cp437Utf8 returns stay valid for the whole run.
constexpr std::array<Utf8, 256> kUtf8 = MakeUtf8Table();

static_assert(GlyphOf(0x10) == 0x25BA && GlyphOf(0x11) == 0x25C4);
static_assert(GlyphOf(0xE1) == 0x00DF);

}  // namespace

char32_t Cp437Glyph(std::uint8_t byte) { return GlyphOf(byte); }

std::string_view Cp437Utf8(std::uint8_t byte) {
  return std::string_view(kUtf8[byte].bytes, kUtf8[byte].length);
}

bool Cp437FromGlyph(char32_t code_point, std::uint8_t& byte) {
  // The printable bytes first, so a space is 32 and never the blank 0.
  for (int b = 32; b < 256; ++b) {
    if (GlyphOf(b) == code_point) {
      byte = static_cast<std::uint8_t>(b);
      return true;
    }
  }
  // Byte 0 is left out because its glyph, the space, has already matched 32. When nothing matches,
  // byte keeps its old value.
  for (int b = 1; b < 32; ++b) {
    if (GlyphOf(b) == code_point) {
      byte = static_cast<std::uint8_t>(b);
      return true;
    }
  }
  return false;
}

Utf8Status DecodeUtf8(std::string_view bytes, char32_t& code_point, std::size_t& length) {
  length = 0;
  if (bytes.empty()) return Utf8Status::kIncomplete;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    code_point = lead;
    length = 1;
    return Utf8Status::kComplete;
  }
  // The continuation bytes are 80 to BF; the second byte's range is
  // narrower after E0, ED, F0 and F4, which keeps out the overlong forms,
  // the surrogates and what lies past U+10FFFF (Unicode's table 3-7).
  std::size_t extra = 0;
  char32_t cp = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // C0 and C1 are left out because they could only begin overlong forms; they fall to the last
  // branch with 80 to BF and F5 to FF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    length = 1;
    return Utf8Status::kInvalid;
  }
  // At each turn k is the number of bytes accepted so far, which is the length reported on a
  // failure.
  for (std::size_t k = 1; k <= extra; ++k) {
    if (k >= bytes.size()) {
      length = k;
      return Utf8Status::kIncomplete;
    }
    const unsigned char next = byte(k);
    if (next < low || next > high) {
      // The byte that failed is not counted, since it may begin the next character: after E2 96, a
      // "q" gives length 2 and is read again.
      length = k;
      return Utf8Status::kInvalid;
    }
    // The narrowed range holds for the second byte only.
    low = 0x80, high = 0xBF;
    // For E2 96 91, cp goes from 2 to 0x96 to 0x2591.
    cp = (cp << 6) | (next & 0x3F);
  }
  code_point = cp;
  length = extra + 1;
  return Utf8Status::kComplete;
}

bool NextUtf8(std::string_view bytes, std::size_t& i, char32_t& code_point) {
  std::size_t length = 0;
  // An i equal to the size gives an empty view and so false; a larger i makes substr throw.
  if (DecodeUtf8(bytes.substr(i), code_point, length) != Utf8Status::kComplete) return false;
  i += length;
  return true;
}

void AppendUtf8(std::string& out, char32_t code_point) {
  const Utf8 utf8 = Encode(code_point);
  out.append(utf8.bytes, utf8.length);
}
