#include "render/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "render/vga_font.h"

namespace {

void PutU32(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

// A chunk: length, type, data, and the CRC of type and data.
void PutChunk(std::string& out, const char (&type)[5], const std::string& data) {
  PutU32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t crc_from = out.size();
  out.append(type, 4);
  out += data;
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(out.data() + crc_from),
              static_cast<uInt>(out.size() - crc_from));
  PutU32(out, static_cast<std::uint32_t>(crc));
}

// The four pictures of a site in a few milliseconds: about a fifth larger
// than zlib's default level makes them, in a third of the time.
constexpr int kCompressionLevel = 3;

// The 9-pixel cell of a VGA card: characters C0 to DF (the line-drawing
// ones that reach the cell's right edge) repeat their eighth column.
bool RepeatsEighthColumn(std::uint8_t ch) { return ch >= 0xC0 && ch <= 0xDF; }

// One cell row of the picture: kGlyphHeight lines of palette indexes, one
// byte a pixel, before scaling.
void DrawCellRow(const ScreenGrid& grid, int row, BlinkMode blink, int cell_width,
                 std::vector<std::uint8_t>& lines) {
  const auto& font = VgaFont();
  const std::size_t width = static_cast<std::size_t>(kGridColumns) * cell_width;
  for (int col = 0; col < kGridColumns; ++col) {
    const ScreenCell& cell = grid.At(row, col);
    const CellColours colours = ColoursOf(cell.attr, blink);
    const std::uint8_t ink[2] = {static_cast<std::uint8_t>(colours.bg),
                                 static_cast<std::uint8_t>(colours.fg)};
    const Glyph& glyph = font[cell.ch];
    const bool ninth = cell_width > kGlyphWidth;
    const bool repeat = ninth && RepeatsEighthColumn(cell.ch);
    std::uint8_t* at = lines.data() + static_cast<std::size_t>(col) * cell_width;
    for (int y = 0; y < kGlyphHeight; ++y, at += width) {
      const unsigned bits = glyph[y];  // the leftmost pixel is the high bit
      for (int x = 0; x < kGlyphWidth; ++x) at[x] = ink[bits >> (kGlyphWidth - 1 - x) & 1];
      if (ninth) at[kGlyphWidth] = ink[repeat && (bits & 1)];
    }
  }
}

// The cell row's lines appended to raw as PNG stores scanlines: a filter
// byte (none) and two pixels a byte; each line scale times, each pixel
// scale times.
void PackLines(const std::vector<std::uint8_t>& lines, int width, int scale, std::string& raw) {
  const std::size_t line_bytes = 1 + static_cast<std::size_t>(width) * scale / 2;
  std::size_t at = raw.size();
  raw.resize(at + line_bytes * kGlyphHeight * scale);
  auto* out = reinterpret_cast<std::uint8_t*>(raw.data());
  for (int y = 0; y < kGlyphHeight; ++y) {
    const std::uint8_t* line = &lines[static_cast<std::size_t>(y) * width];
    std::uint8_t* packed = out + at;
    packed[0] = 0;
    if (scale == 1) {
      for (int x = 0; x < width; x += 2)
        packed[1 + x / 2] = static_cast<std::uint8_t>(line[x] << 4 | line[x + 1]);
    } else {
      for (int x = 0; x < width; ++x) packed[1 + x] = static_cast<std::uint8_t>(line[x] * 0x11);
    }
    at += line_bytes;
    for (int again = 1; again < scale; ++again, at += line_bytes)
      std::copy(packed, packed + line_bytes, out + at);
  }
}

}  // namespace

bool PngPicture(const ScreenGrid& grid, BlinkMode blink, CellWidth width, int scale,
                std::string& png, std::string& error) {
  if (scale != 1 && scale != 2) {
    error = "the scale must be 1 or 2";
    return false;
  }
  ScreenGrid drawn;
  const ScreenGrid* source = &grid;
  if (grid.rows == 0) {
    drawn.rows = 1;
    drawn.cells.resize(kGridColumns);
    source = &drawn;
  }
  const int cell_width = static_cast<int>(width);
  const int pixels_wide = kGridColumns * cell_width;  // even: two pixels a byte
  const std::uint32_t picture_width = static_cast<std::uint32_t>(pixels_wide * scale);
  const std::uint32_t picture_height =
      static_cast<std::uint32_t>(source->rows) * kGlyphHeight * static_cast<std::uint32_t>(scale);

  std::string raw;
  raw.reserve(static_cast<std::size_t>(picture_height) * (picture_width / 2 + 1));
  std::vector<std::uint8_t> lines(static_cast<std::size_t>(pixels_wide) * kGlyphHeight);
  for (int row = 0; row < source->rows; ++row) {
    DrawCellRow(*source, row, blink, cell_width, lines);
    PackLines(lines, pixels_wide, scale, raw);
  }

  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  int status = compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                         reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                         kCompressionLevel);
  if (status != Z_OK) {
    error = std::string("zlib: ") + zError(status);
    return false;
  }
  packed.resize(packed_size);

  std::string header;
  PutU32(header, picture_width);
  PutU32(header, picture_height);
  header += '\x04';  // bit depth: 16 colours
  header += '\x03';  // colour type: palette
  header += '\0';    // deflate
  header += '\0';    // adaptive filtering, each line filter 0
  header += '\0';    // not interlaced
  std::string palette;
  for (const Rgb& c : kPcPalette) {
    palette += static_cast<char>(c.r);
    palette += static_cast<char>(c.g);
    palette += static_cast<char>(c.b);
  }

  png.assign("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "PLTE", palette);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");
  return true;
}
