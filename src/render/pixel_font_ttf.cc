/*
 * Builds a TrueType font in memory from the pixels of the VGA font. Each glyph's pixels are
 * gathered into rectangles, the rectangles become contours, and the tables are made as byte
 * strings that are joined behind a directory at the end. Screen byte b is glyph b + 1 throughout,
 * so the character map and the outlines must keep the same numbering. The outlines come first,
 * because the maxp table needs the largest counts found among them.
 */
#include "render/pixel_font_ttf.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "base/cp437.h"
#include "render/vga_font.h"

namespace {

// One font pixel is 16 units, so 16 px are the em of 256 units, and a
// step between two points of a glyph fits in one byte.
constexpr int kUnit = 16;
constexpr int kEm = kGlyphHeight * kUnit;
constexpr int kAscent = 12 * kUnit;
constexpr int kDescent = kEm - kAscent;
constexpr int kAdvance = kGlyphWidth * kUnit;
constexpr int kGlyphCount = 257;  // .notdef, then the 256 screen bytes

// Writes numbers high byte first, as the font format wants them. Negative values come out in two's
// complement: U16(-64) gives FF C0.
struct Bytes {
  std::string data;
  void U8(int v) { data += static_cast<char>(v & 0xFF); }
  void U16(int v) { U8(v >> 8), U8(v); }
  void U32(std::uint32_t v) { U16(static_cast<int>(v >> 16)), U16(static_cast<int>(v & 0xFFFF)); }
  void Tag(const char* t) { data.append(t, 4); }
  void Pad4() {
    while (data.size() % 4) U8(0);
  }
};

struct Rect {
  int x0, x1, top, bottom;  // pixel columns [x0, x1), rows [top, bottom)
};

// The glyph's pixels as rectangles: each run of a row, carried down the
// rows below while the same run is there.
std::vector<Rect> RectsOf(const Glyph& glyph) {
  std::vector<Rect> done, open;
  // The pass one row below the glyph finds no runs, so every rectangle still open moves to the
  // finished ones.
  for (int y = 0; y <= kGlyphHeight; ++y) {
    std::vector<Rect> runs;
    for (int x = 0; y < kGlyphHeight && x < kGlyphWidth;) {
      if (!GlyphPixel(glyph, x, y)) {
        ++x;
        continue;
      }
      int start = x;
      while (x < kGlyphWidth && GlyphPixel(glyph, x, y)) ++x;
      runs.push_back({start, x, y, y + 1});
    }
    std::vector<Rect> next;
    for (Rect& run : runs) {
      // Only a run with the same two edges carries on; one a pixel wider starts a new rectangle. A
      // match is taken out of open, so what remains there ended on the row above.
      auto same = std::find_if(open.begin(), open.end(),
                               [&](const Rect& r) { return r.x0 == run.x0 && r.x1 == run.x1; });
      if (same != open.end()) {
        same->bottom = y + 1;
        next.push_back(*same);
        open.erase(same);
      } else {
        next.push_back(run);
      }
    }
    done.insert(done.end(), open.begin(), open.end());
    open = next;
  }
  return done;
}

// A simple glyph: one clockwise contour of four on-curve points a rectangle.
std::string GlyfEntry(const std::vector<Rect>& rects) {
  // With no bytes the glyph's two loca offsets are equal, which marks it as having no outline.
  if (rects.empty()) return {};
  Bytes g;
  int x_min = kAdvance, x_max = 0, y_min = kAscent, y_max = -kDescent;
  std::vector<std::pair<int, int>> points;
  for (const Rect& r : rects) {
    int x0 = r.x0 * kUnit, x1 = r.x1 * kUnit;
    // Rows count downwards, font units upwards from the baseline: the top of row 0 lies at 192 and
    // the bottom of row 15 at -64.
    int y_top = kAscent - r.top * kUnit, y_bottom = kAscent - r.bottom * kUnit;
    points.insert(points.end(), {{x0, y_bottom}, {x0, y_top}, {x1, y_top}, {x1, y_bottom}});
    x_min = std::min(x_min, x0), x_max = std::max(x_max, x1);
    y_min = std::min(y_min, y_bottom), y_max = std::max(y_max, y_top);
  }
  g.U16(static_cast<int>(rects.size()));
  g.U16(x_min), g.U16(y_min), g.U16(x_max), g.U16(y_max);
  for (std::size_t i = 0; i < rects.size(); ++i) g.U16(static_cast<int>(i * 4 + 3));
  g.U16(0);  // no instructions
  // Each point's steps: none (the "same" bit), one byte and a sign bit, or
  // 16 bits; every point is on the curve.
  Bytes xs, ys;
  int last_x = 0, last_y = 0;
  for (auto& p : points) {
    int flag = 0x01;
    auto step = [&flag](int delta, int short_bit, int same_bit, Bytes& out) {
      // The same bit has two meanings: alone it repeats the coordinate, and beside the short bit
      // it makes the step positive. In x, +32 sets 0x12 and -32 sets 0x02, both with the byte 32.
      if (delta == 0) {
        flag |= same_bit;
      } else if (delta > -256 && delta < 256) {
        flag |= short_bit | (delta > 0 ? same_bit : 0);
        out.U8(delta > 0 ? delta : -delta);
      } else {
        // A rectangle of full height steps 16 * 16 = 256 units, one too many for a byte.
        out.U16(delta);
      }
    };
    step(p.first - last_x, 0x02, 0x10, xs);
    step(p.second - last_y, 0x04, 0x20, ys);
    last_x = p.first, last_y = p.second;
    // Flags go straight into the glyph while the steps wait: the format puts all flags first, then
    // all x steps, then all y steps.
    g.U8(flag);
  }
  g.data += xs.data + ys.data;
  g.Pad4();
  return g.data;
}

// Adds big-endian 32-bit words, wrapping on overflow. Bytes missing from the last word count as
// zero, so a table sums to the same value with or without its padding.
std::uint32_t Checksum(const std::string& table) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < table.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k)
      word = word << 8 | (i + k < table.size() ? static_cast<std::uint8_t>(table[i + k]) : 0);
    sum += word;
  }
  return sum;
}

// cmap format 4: runs of code points whose glyphs follow each other.
std::string CmapTable() {
  std::map<std::uint32_t, int> glyph_of;
  // The map sorts by code point, the order the segments must have. If two bytes share a code
  // point, emplace keeps the lower byte's glyph.
  for (int b = 0; b < 256; ++b) glyph_of.emplace(Cp437Glyph(static_cast<std::uint8_t>(b)), b + 1);
  struct Segment {
    int start, end, delta;
  };
  std::vector<Segment> segments;
  for (auto [code, glyph] : glyph_of) {
    int c = static_cast<int>(code);
    if (!segments.empty() && segments.back().end == c - 1 &&
        segments.back().delta == glyph - c) {
      segments.back().end = c;
    } else {
      segments.push_back({c, c, glyph - c});
    }
  }
  // The format demands a last segment at 0xFFFF; its delta of 1 wraps to glyph 0, the missing
  // glyph.
  segments.push_back({0xFFFF, 0xFFFF, 1});
  int seg_count = static_cast<int>(segments.size());
  int search = 1, selector = 0;
  while (search * 2 <= seg_count) search *= 2, ++selector;
  Bytes sub;
  sub.U16(4);
  // 14 bytes of header, 2 of padding between the arrays, and four arrays of 2 bytes a segment.
  sub.U16(16 + seg_count * 8);
  sub.U16(0);
  sub.U16(seg_count * 2), sub.U16(search * 2), sub.U16(selector), sub.U16((seg_count - search) * 2);
  for (auto& s : segments) sub.U16(s.end);
  sub.U16(0);
  for (auto& s : segments) sub.U16(s.start);
  for (auto& s : segments) sub.U16(s.delta & 0xFFFF);
  for (std::size_t i = 0; i < segments.size(); ++i) sub.U16(0);
  Bytes t;
  t.U16(0), t.U16(1);
  t.U16(3), t.U16(1), t.U32(12);
  return t.data + sub.data;
}

std::string NameTable() {
  const char* names[][2] = {{"1", "ZARN VGA"}, {"2", "Regular"}, {"4", "ZARN VGA"}, {"6", "ZARN-VGA"}};
  Bytes t, strings;
  // The strings start after the 6-byte header and four records of 12 bytes, at 54; a name added
  // above changes both fours.
  t.U16(0), t.U16(4), t.U16(6 + 4 * 12);
  for (auto& n : names) {
    std::string text = n[1];
    t.U16(3), t.U16(1), t.U16(0x409), t.U16(n[0][0] - '0');
    t.U16(static_cast<int>(text.size() * 2)), t.U16(static_cast<int>(strings.data.size()));
    for (char c : text) strings.U16(c);
  }
  return t.data + strings.data;
}

// The outlines of the 256 glyphs (and the empty glyph 0) with their
// locations and metrics, and the largest glyph's counts for maxp.
struct GlyphTables {
  Bytes glyf, loca, hmtx;
  int max_points = 0, max_contours = 0;
};

GlyphTables GlyphOutlines() {
  const auto& font = VgaFont();
  GlyphTables t;
  std::vector<std::vector<Rect>> shapes(kGlyphCount);
  for (int b = 0; b < 256; ++b) shapes[b + 1] = RectsOf(font[b]);
  for (const auto& rects : shapes) {
    // Taken before the outline is appended, so a glyph's size is the distance to the next offset;
    // the last glyph needs the extra entry after the loop.
    t.loca.U32(static_cast<std::uint32_t>(t.glyf.data.size()));
    t.glyf.data += GlyfEntry(rects);
    int lsb = kAdvance;
    for (const Rect& r : rects) lsb = std::min(lsb, r.x0 * kUnit);
    t.hmtx.U16(kAdvance), t.hmtx.U16(rects.empty() ? 0 : lsb);
    t.max_contours = std::max(t.max_contours, static_cast<int>(rects.size()));
    t.max_points = std::max(t.max_points, static_cast<int>(rects.size() * 4));
  }
  t.loca.U32(static_cast<std::uint32_t>(t.glyf.data.size()));
  return t;
}

std::string HeadTable() {
  Bytes head;
  // The third word is the checksum adjustment, at offset 8. It must stay zero here, since FontFile
  // sums the file before filling it in.
  head.U32(0x00010000), head.U32(0x00010000), head.U32(0), head.U32(0x5F0F3CF5);
  head.U16(0x000B), head.U16(kEm);
  for (int i = 0; i < 4; ++i) head.U32(0);  // created, modified
  head.U16(0), head.U16(-kDescent), head.U16(kAdvance), head.U16(kAscent);
  // The 1 declares 32-bit loca offsets and must agree with the U32 entries GlyphOutlines writes.
  head.U16(0), head.U16(8), head.U16(2), head.U16(1), head.U16(0);
  return head.data;
}

std::string HheaTable() {
  Bytes hhea;
  hhea.U32(0x00010000), hhea.U16(kAscent), hhea.U16(-kDescent), hhea.U16(0);
  hhea.U16(kAdvance), hhea.U16(0), hhea.U16(0), hhea.U16(kAdvance);
  hhea.U16(1), hhea.U16(0), hhea.U16(0);
  for (int i = 0; i < 5; ++i) hhea.U16(0);
  // As many metrics as glyphs, so hmtx must hold an advance and a bearing for each one.
  hhea.U16(kGlyphCount);
  return hhea.data;
}

std::string MaxpTable(const GlyphTables& glyphs) {
  Bytes maxp;
  maxp.U32(0x00010000), maxp.U16(kGlyphCount), maxp.U16(glyphs.max_points);
  maxp.U16(glyphs.max_contours), maxp.U16(0), maxp.U16(0), maxp.U16(2);
  for (int i = 0; i < 8; ++i) maxp.U16(0);
  return maxp.data;
}

std::string Os2Table() {
  Bytes os2;
  os2.U16(4), os2.U16(kAdvance), os2.U16(400), os2.U16(5), os2.U16(0);
  int sub[] = {kAdvance, 8 * kUnit, 0, kUnit, kAdvance, 8 * kUnit, 0, 6 * kUnit, kUnit, 5 * kUnit};
  for (int v : sub) os2.U16(v);
  os2.U16(0);
  int panose[10] = {2, 0, 5, 9, 0, 0, 0, 0, 0, 0};  // text, monospaced
  for (int v : panose) os2.U8(v);
  os2.U32(0x00000003), os2.U32(0), os2.U32(0), os2.U32(0);  // Latin ranges
  os2.Tag("ZARN");
  os2.U16(0x00C0), os2.U16(0x0020), os2.U16(0xFFFF);  // regular, typo metrics
  // The first descent is signed, the second a positive distance. Ascent and descent give 192 + 64
  // = 256 units, exactly the em, with no line gap.
  os2.U16(kAscent), os2.U16(-kDescent), os2.U16(0);
  os2.U16(kAscent), os2.U16(kDescent);
  os2.U32(1), os2.U32(0x80000000u);  // Latin 1 and code page 437
  os2.U16(7 * kUnit), os2.U16(10 * kUnit), os2.U16(0), os2.U16(32), os2.U16(1);
  return os2.data;
}

std::string PostTable() {
  Bytes post;
  post.U32(0x00030000), post.U32(0), post.U16(-2 * kUnit), post.U16(kUnit), post.U32(1);
  for (int i = 0; i < 4; ++i) post.U32(0);
  return post.data;
}

using Table = std::pair<const char*, std::string>;

// The file: the table directory, then the tables, each on a 4-byte
// boundary, and head's checksum adjustment made so the whole file sums to
// the magic value.
std::string FontFile(const std::vector<Table>& tables) {
  int count = static_cast<int>(tables.size());
  // The largest power of two within the count, for the directory's search fields: ten tables give
  // 8 and 3, written as 128, 3 and 32.
  int search = 1, selector = 0;
  while (search * 2 <= count) search *= 2, ++selector;
  Bytes file;
  file.U32(0x00010000), file.U16(count), file.U16(search * 16), file.U16(selector),
      file.U16((count - search) * 16);
  std::uint32_t offset = 12 + 16 * count;
  std::size_t head_at = 0;
  std::string body;
  for (auto& [tag, data] : tables) {
    file.Tag(tag), file.U32(Checksum(data)), file.U32(offset);
    // The length leaves out the padding, while the next offset counts it. The first table of ten
    // starts at 12 + 160 = 172.
    file.U32(static_cast<std::uint32_t>(data.size()));
    if (std::string_view(tag) == "head") head_at = offset;
    body += data;
    while (body.size() % 4) body += '\0';
    offset = static_cast<std::uint32_t>(12 + 16 * count + body.size());
  }
  std::string out = file.data + body;
  // Unsigned wraparound makes the difference right for any sum. The field is a whole aligned word
  // that was zero, so filling it adds exactly this amount. The tables must include head, whose
  // offset places it.
  std::uint32_t adjust = 0xB1B0AFBAu - Checksum(out);
  for (int k = 0; k < 4; ++k) out[head_at + 8 + k] = static_cast<char>(adjust >> (24 - 8 * k));
  return out;
}

}  // namespace

// Builds the font anew on each call, so a caller that needs it often should keep the result.
std::string PixelFontTtf() {
  GlyphTables glyphs = GlyphOutlines();
  // In tag order, as the directory must list them.
  return FontFile({{"OS/2", Os2Table()}, {"cmap", CmapTable()}, {"glyf", glyphs.glyf.data},
                   {"head", HeadTable()}, {"hhea", HheaTable()}, {"hmtx", glyphs.hmtx.data},
                   {"loca", glyphs.loca.data}, {"maxp", MaxpTable(glyphs)},
                   {"name", NameTable()}, {"post", PostTable()}});
}
