#include "toplists/template_codes.h"

#include <bit>

#include "base/text.h"

namespace {

constexpr int kSignificandBits = 40;
constexpr std::uint64_t kSignificandLow = std::uint64_t{1} << (kSignificandBits - 1);
constexpr std::uint64_t kSignificandHigh = std::uint64_t{1} << kSignificandBits;

// A positive binary floating-point value: significand * 2^exponent.
struct Float40 {
  std::uint64_t significand;
  int exponent;
};

// a / b (both positive, below 2^32) rounded to 40 significant bits, a half
// going up (away from zero for these positive values).  Long division one
// bit at a time: the quotient stays below 2^41 and the remainder below b,
// so 64 bits hold both on every host (32-bit ones have no 128-bit type).
Float40 Divide(std::uint64_t a, std::uint64_t b) {
  // Scale a so that the integer quotient has exactly 40 bits.
  int shift = (kSignificandBits - 1) + std::bit_width(b) - std::bit_width(a);
  std::uint64_t quotient = a / b;
  std::uint64_t remainder = a % b;
  auto next_bit = [&] {
    remainder <<= 1;
    quotient <<= 1;
    if (remainder >= b) {
      remainder -= b;
      quotient |= 1;
    }
  };
  for (int i = 0; i < shift; ++i) next_bit();
  if (quotient < kSignificandLow) {
    ++shift;
    next_bit();
  }
  if (2 * remainder >= b) ++quotient;
  if (quotient == kSignificandHigh) {  // rounding carried into a 41st bit
    quotient >>= 1;
    --shift;
  }
  return {quotient, -shift};
}

// x * factor rounded to 40 significant bits, a half going up.  The factor
// is below 2^23, so the product fits 64 bits.
Float40 Multiply(Float40 x, std::uint64_t factor) {
  std::uint64_t product = x.significand * factor;
  int exponent = x.exponent;
  int excess = 0;
  for (std::uint64_t p = product; p >= kSignificandHigh; p >>= 1) ++excess;
  if (excess > 0) {
    std::uint64_t half = std::uint64_t{1} << (excess - 1);
    std::uint64_t dropped = product & ((std::uint64_t{1} << excess) - 1);
    product >>= excess;
    if (dropped >= half) ++product;
    exponent += excess;
  }
  return {product, exponent};
}

// The whole number nearest to x, a half going up.
std::uint64_t RoundToWhole(Float40 x) {
  // Shares times 100 stay below 2^38, so a whole value never shifts out.
  if (x.exponent >= 0) return x.significand << x.exponent;
  int drop = -x.exponent;
  // At most 2^40 and shifted by 63 or more, the value is under one half.
  if (drop >= 63) return 0;
  return (x.significand + (std::uint64_t{1} << (drop - 1))) >> drop;
}

// The place's name cut, padded and made safe; count and percentage as the
// codes write them.
std::string PlaceText(char letter, int place, const TopTable& table,
                      const ConfigRec& config) {
  const TopEntry& entry = table.places[place - 1];
  switch (letter) {
    case 'U':
      return PadRight(BulletinSafeName(entry.name.View()), kUserNameMax, ' ');
    case 'N':
      return PadRight(LongToStr(entry.count), 6, ' ');
    case 'P':
      return PadLeft(LongToStr(PlacePercent(table, place)), 3, ' ');
    default:  // 'G'
      return BarText(PlacePercent(table, place), config);
  }
}

bool IsCodeLetter(int c) { return c == 'U' || c == 'N' || c == 'P' || c == 'G'; }

}  // namespace

int PlaceOf(char place_char) {
  return place_char >= '1' && place_char <= '9' ? place_char - '0' : 10;
}

std::uint8_t SharePercent(std::int32_t count, std::int32_t total) {
  if (count == 0) return 0;
  if (total == 0) return count > 0 ? 100 : 0;
  bool negative = (count < 0) != (total < 0);
  if (negative) return 0;
  // Magnitudes: -2^31 has a magnitude of 2^31, still below 2^32.
  auto magnitude = [](std::int32_t v) {
    std::int64_t wide = v;
    return static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
  };
  Float40 share = Divide(magnitude(count), magnitude(total));
  std::uint64_t percent = RoundToWhole(Multiply(share, 100));
  return static_cast<std::uint8_t>(percent > 100 ? 100 : percent);
}

std::uint8_t PlacePercent(const TopTable& table, int place) {
  return SharePercent(table.places[place - 1].count, table.Total);
}

unsigned BarFilledCount(unsigned percentage, unsigned bar_length) {
  unsigned p = percentage > 100 ? 100 : percentage;
  switch (bar_length) {
    case 10:
      return p / 10;
    case 20:
      return p / 5;
    case 40:
      return (4 * p + 5) / 10;  // p / 2.5 to the nearest; no halves occur
    case 60:
      return (8 * p + 7) / 14;  // p / 1.75 to the nearest; no halves occur
    default:
      // In proportion to the length, to the nearest, a half going up; at
      // most 100 % of the length.
      return (2 * p * bar_length + 100) / 200;
  }
}

std::string BarText(unsigned percentage, const ConfigRec& config) {
  unsigned filled = BarFilledCount(percentage, config.BarLength);
  unsigned low = config.BarLength - filled;  // filled never exceeds the length
  std::string text;
  text += "|" + TwoDigit(config.BarHiFore) + "|" + TwoDigit(config.BarHiBack + 16u);
  text += Replicate(static_cast<char>(config.BarHiChar), filled);
  text += "|" + TwoDigit(config.BarLoFore) + "|" + TwoDigit(config.BarLoBack + 16u);
  text += Replicate(static_cast<char>(config.BarLoChar), low);
  text += "|16";
  return text;
}

std::string BulletinSafeName(std::string_view name) {
  std::string safe(name);
  for (char& c : safe) {
    auto b = static_cast<unsigned char>(c);
    if (b == '|') {
      c = static_cast<char>(179);
    } else if (b < 32 || b == 127) {
      c = ' ';
    }
  }
  return safe;
}

std::string ExpandCode(TemplateSource& source, const TopTable& table,
                       const ConfigRec& config) {
  constexpr int kCr = 13;
  std::string read;
  while (read.size() < 2) {
    int next = PeekTemplateByte(source);
    if (next == kTemplateEnd || next == kCr || next == kEndOfFileMark) break;
    SkipTemplateByte(source);
    read.push_back(static_cast<char>(next));
  }
  if (read.size() == 2 && IsCodeLetter(read[0]))
    return PlaceText(read[0], PlaceOf(read[1]), table, config);
  return "|" + read;  // no code, or one cut short: written unchanged
}
