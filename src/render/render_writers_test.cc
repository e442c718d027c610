// The writers of the grid that need no browser: plain ANSI read back to
// the same grid, the terminal text, the HTML page's shape, the VGA font.
#include <gtest/gtest.h>

#include <string>

#include "render/ansi_writer.h"
#include "render/html_writer.h"
#include "render/pixel_font_ttf.h"
#include "render/screen_grid.h"
#include "render/vga_font.h"

namespace {

// Counting from 0, the reverse text starts at column 73 of row 3, so seven characters fill that
// row and "edge" wraps to row 4. Row 2 is never written and stays blank, and the final line break
// adds no row: six rows in all. ESC[K paints the rest of row 1 in background 1, trailing blanks
// that a writer must not lose.
const char kArt[] =
    "|09\xc9\xcd\xcd\xbb |14|17 bar \xdb\xdb|16\r\n"
    "\x1b[5;31mblink\x1b[0m \x1b[1;44mbright\x1b[K\r\n"
    "\x1b[4;70Hcut \x1b[7mat the edge\x1b[0m\r\n"
    "<&>|00|23 black on white\r\n";

// Compares grids, not bytes: a writer may choose other sequences as long as they read back to the
// same characters and attributes.
TEST(AnsiText, ReadsBackAsTheSameGrid) {
  ScreenGrid grid = InterpretBulletin(kArt);
  std::string ansi = AnsiText(grid);
  // kArt draws no pipe character of its own, so one found here could only be a leftover colour
  // code.
  EXPECT_EQ(ansi.find('|'), std::string::npos) << "pipe codes are turned into SGR";
  ScreenGrid again = InterpretBulletin(ansi);
  ASSERT_EQ(again.rows, grid.rows);
  EXPECT_TRUE(again.cells == grid.cells);
  ScreenGrid positioned = InterpretBulletin(PositionedAnsiText(grid));
  ASSERT_EQ(positioned.rows, grid.rows);
  EXPECT_TRUE(positioned.cells == grid.cells);
  // Code page 437 bytes stay bytes.
  EXPECT_NE(ansi.find("\xc9\xcd\xcd\xbb"), std::string::npos);
}

TEST(TerminalText, ColoursGlyphsAndRowEnds) {
  // The cells get attributes 0x09 (block), 0x89 (B) and 0x9F (C).
  ScreenGrid grid = InterpretBulletin("|09\xdb|16\x1b[5mB\r\n\x1b[0;1;5;44mC");
  std::string blink = TerminalText(grid, BlinkMode::kBlink);
  // The 78 blank cells after B are left out, and each row resets its colours before the line
  // break.
  EXPECT_EQ(blink,
            "\x1b[0;94;40m\u2588\x1b[0;94;40;5mB\x1b[0m\n"
            "\x1b[0;97;44;5mC\x1b[0m\n");
  // With iCE colours bit 7 of C's 0x9F joins the background: 1 becomes 9, so 44 turns into 104 and
  // the blink parameter goes.
  std::string ice = TerminalText(grid, BlinkMode::kIceColours);
  EXPECT_NE(ice.find("\x1b[0;97;104mC"), std::string::npos) << ice;
  // Nothing of an unknown sequence reaches the terminal.
  EXPECT_EQ(TerminalText(InterpretBulletin("\x1b]0;owned\a\x1b[?1049hX"), BlinkMode::kBlink),
            "\x1b[0;37;40mX\x1b[0m\n");
}

TEST(HtmlPage, SelfContainedWithTitleAndEscapes) {
  ScreenGrid grid = InterpretBulletin(kArt);
  std::string page = HtmlPage(grid, "TOP<1>.ANS", BlinkMode::kBlink);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("<title>TOP&lt;1&gt;.ANS</title>"), std::string::npos);
  EXPECT_NE(page.find("&lt;&amp;&gt;"), std::string::npos);
  EXPECT_NE(page.find("\u2554\u2550\u2550\u2557"), std::string::npos);  // the double box corner
  EXPECT_NE(page.find("data:font/ttf;base64,"), std::string::npos);
  for (const char* outside : {"<script", "http:", "https:", "src=", "@import", "<link"})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  // One line of the <pre> a row.
  std::size_t pre = page.find("<pre");
  std::string body = page.substr(pre, page.find("</pre>") - pre);
  EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), grid.rows);
  EXPECT_NE(page.find("zarn-k"), std::string::npos);
  EXPECT_EQ(HtmlPage(grid, "X", BlinkMode::kIceColours).find("class=\"zarn-f4 zarn-b0 zarn-k\""),
            std::string::npos);
  std::string fragment = HtmlFragment(grid, BlinkMode::kBlink);
  EXPECT_EQ(fragment.find("<html"), std::string::npos);
  // Searching backwards from position 0 can match only there, so this tests how the fragment
  // begins.
  EXPECT_EQ(fragment.rfind("<style>", 0), 0u);
}

TEST(VgaFont, CodePage437Glyphs) {
  const auto& font = VgaFont();
  auto ink = [&](int ch) {
    int n = 0;
    for (int y = 0; y < kGlyphHeight; ++y)
      for (int x = 0; x < kGlyphWidth; ++x) n += GlyphPixel(font[ch], x, y);
    return n;
  };
  EXPECT_EQ(ink(' '), 0);
  EXPECT_EQ(ink(0), 0);
  EXPECT_EQ(ink(0xDB), kGlyphWidth * kGlyphHeight);  // full block
  EXPECT_TRUE(GlyphPixel(font[0xDC], 0, kGlyphHeight - 1));
  EXPECT_FALSE(GlyphPixel(font[0xDC], 0, 0));  // the lower half block
  // 32 pixels: two on each of the 16 lines.
  EXPECT_EQ(ink(0xB3), 2 * kGlyphHeight);  // the single vertical line reaches both ends
  EXPECT_GT(ink(0x01), 0);                 // the control bytes have their PC symbols
}

TEST(PixelFontTtf, TableDirectoryAndChecksum) {
  std::string ttf = PixelFontTtf();
  // Reads big-endian; without the cast a byte from 0x80 up would sign-extend where char is signed
  // and spoil the bits above it.
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | static_cast<std::uint8_t>(ttf[at + k]);
    return v;
  };
  // Stops the test before the header reads; a directory of ten tables ends at 12 + 16 * 10 = 172.
  ASSERT_GT(ttf.size(), 1000u);
  EXPECT_LT(ttf.size(), 40000u);  // pages stay small: the font is in each
  EXPECT_EQ(u32(0), 0x00010000u);
  EXPECT_EQ(ttf.size() % 4, 0u);
  int tables = static_cast<std::uint8_t>(ttf[4]) << 8 | static_cast<std::uint8_t>(ttf[5]);
  EXPECT_EQ(tables, 10);
  std::string previous;
  // Record i starts at 12 + 16 * i, with the table's offset 8 bytes in and its length 12 bytes in.
  for (int i = 0; i < tables; ++i) {
    std::string tag = ttf.substr(12 + 16 * i, 4);
    // Strictly less, so a repeated tag fails as well.
    EXPECT_LT(previous, tag) << "tables in tag order";
    previous = tag;
    EXPECT_LE(u32(12 + 16 * i + 8) + u32(12 + 16 * i + 12), ttf.size()) << tag;
  }
  // The sum wraps modulo 2^32 by design; the loop takes whole words, hence the multiple of four
  // checked above.
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < ttf.size(); i += 4) sum += u32(i);
  EXPECT_EQ(sum, 0xB1B0AFBAu);
}

}  // namespace
