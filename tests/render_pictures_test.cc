// The HTML pages and the PNG pictures drawn from a bulletin's grid: the
// page opened in headless Chromium and screenshot, the picture read with
// libpng, and every pixel of every cell compared with the grid drawn in
// the VGA font: the foreground colour where the glyph has ink, the
// background elsewhere; and the page's pixels with the picture's.  The sample
// BBS's bulletins and a set of ANSI files made here (boxes, blocks, cursor
// moves, bright and blinking colours) are drawn; deliberately broken
// pictures (a shifted row, a wrong colour, a gap between rows) must fail.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/pc_colours.h"
#include "png_fixture.h"
#include "render/html_writer.h"
#include "render/png_writer.h"
#include "render/screen_grid.h"
#include "render/vga_font.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSample = fs::path(ZARN_SOURCE_DIR) / "examples" / "sample-bbs";

// Chromium's window: wide enough for 80 cells, tall enough for 50 rows.
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 800;

bool Near(const Rgb& a, const Rgb& b) {
  auto d = [](int x, int y) { return std::abs(x - y) <= 4; };
  return d(a.r, b.r) && d(a.g, b.g) && d(a.b, b.b);
}

// The pixel the VGA font puts at x, y of a cell: the glyph's in its eight
// columns; in a ninth, the eighth column again for the line-drawing
// characters C0 to DF and the background for every other.
bool VgaInk(std::uint8_t ch, int x, int y) {
  const Glyph& glyph = VgaFont()[ch];
  if (x < kGlyphWidth) return GlyphPixel(glyph, x, y);
  return ch >= 0xC0 && ch <= 0xDF && GlyphPixel(glyph, kGlyphWidth - 1, y);
}

// Compares the picture's cells with the grid drawn in the VGA font, pixel
// for pixel: the foreground colour where the glyph has ink, the background
// elsewhere.  Returns the number of cells that differ and describes the
// first few.
int CellMismatches(const Image& image, const ScreenGrid& grid, int cell_width, BlinkMode blink,
                   std::string& report) {
  int bad = 0;
  std::ostringstream out;
  if (image.width < kGridColumns * cell_width || image.height < grid.rows * kGlyphHeight) {
    report = "picture " + std::to_string(image.width) + "x" + std::to_string(image.height) +
             " smaller than the grid";
    return grid.rows * kGridColumns;
  }
  for (int row = 0; row < grid.rows; ++row) {
    for (int col = 0; col < kGridColumns; ++col) {
      const ScreenCell& cell = grid.At(row, col);
      CellColours colours = ColoursOf(cell.attr, blink);
      Rgb fg = kPcPalette[colours.fg], bg = kPcPalette[colours.bg];
      bool wrong = false;
      std::string why;
      for (int y = 0; y < kGlyphHeight && !wrong; ++y) {
        for (int x = 0; x < cell_width && !wrong; ++x) {
          Rgb got = image.At(col * cell_width + x, row * kGlyphHeight + y);
          if (!Near(got, VgaInk(cell.ch, x, y) ? fg : bg)) {
            wrong = true;
            std::ostringstream w;
            w << "pixel " << x << "," << y << " is " << int(got.r) << "," << int(got.g) << ","
              << int(got.b);
            why = w.str();
          }
        }
      }
      if (wrong && ++bad <= 5)
        out << "cell " << row << "," << col << " (char " << int(cell.ch) << ", fg " << colours.fg
            << ", bg " << colours.bg << "): " << why << "\n";
    }
  }
  report = out.str();
  return bad;
}

// The cells of two pictures of one grid that do not hold the same pixels.
int DifferingCells(const Image& a, const Image& b, int rows, int cell_width, std::string& report) {
  int bad = 0;
  std::ostringstream out;
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < kGridColumns; ++col) {
      bool differs = false;
      for (int y = 0; y < kGlyphHeight && !differs; ++y)
        for (int x = 0; x < cell_width && !differs; ++x) {
          int px = col * cell_width + x, py = row * kGlyphHeight + y;
          differs = !Near(a.At(px, py), b.At(px, py));
        }
      if (differs && ++bad <= 5) out << "cell " << row << "," << col << " differs\n";
    }
  }
  report = out.str();
  return bad;
}

std::string ChromiumPath() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
  }
  return "";
}

// Opens the page in headless Chromium at the fixed window size and reads
// the screenshot.  Motion is reduced, so blinking text holds still.
bool Screenshot(const std::string& chromium, const TempDir& dir, const std::string& page_name,
                Image& image, std::string& error) {
  static int launch = 0;
  std::string profile = dir.File("profile" + std::to_string(++launch));
  fs::create_directories(profile);
  std::string shot = dir.File(page_name + ".shot.png");
  std::string command = "'" + chromium + "' --headless --disable-gpu --disable-quic --no-first-run"
                        " --disable-background-networking --disable-component-update --disable-sync"
                        " --hide-scrollbars --force-prefers-reduced-motion"
                        " --user-data-dir='" + profile + "' --screenshot='" + shot + "'"
                        " --window-size=" + std::to_string(kWindowWidth) + "," +
                        std::to_string(kWindowHeight);
  if (geteuid() == 0) command += " --no-sandbox";  // Chromium's sandbox refuses root
  command += " 'file://" + dir.File(page_name) + "' >'" + dir.File("chromium.log") + "' 2>&1";
  if (Shell(command) != 0 || !dir.Exists(page_name + ".shot.png")) {
    error = "chromium failed: " + dir.Read("chromium.log");
    return false;
  }
  if (!DecodePng(dir.Read(page_name + ".shot.png"), image)) {
    error = "screenshot is no PNG";
    return false;
  }
  return true;
}

// The ANSI files made for these tests.
std::vector<std::pair<std::string, std::string>> TestArt() {
  std::vector<std::pair<std::string, std::string>> art;
  // Boxes: single and double lines, joined, on coloured backgrounds.
  std::string boxes = "\x1b[0;1;33;44m\xc9\xcd\xcd\xcd\xcb\xcd\xcd\xcd\xbb\x1b[0m \xda\xc4\xc4\xc2\xc4\xc4\xbf\r\n"
                      "\x1b[1;33;44m\xba   \xba   \xba\x1b[0m \xb3  \xb3  \xb3\r\n"
                      "\x1b[1;33;44m\xcc\xcd\xcd\xcd\xce\xcd\xcd\xcd\xb9\x1b[0m \xc3\xc4\xc4\xc5\xc4\xc4\xb4\r\n"
                      "\x1b[1;33;44m\xc8\xcd\xcd\xcd\xca\xcd\xcd\xcd\xbc\x1b[0m \xc0\xc4\xc4\xc1\xc4\xc4\xd9\r\n"
                      "|12|17\xd5\xcd\xcd\xb8|00|23\xd6\xc4\xc4\xb7|07|16\r\n";
  art.emplace_back("BOXES.ANS", boxes);
  // Blocks: every foreground on every background, and the shades.
  std::string blocks;
  for (int bg = 0; bg < 8; ++bg) {
    blocks += "|" + std::string(bg + 16 < 20 ? "1" : "2") + std::to_string((bg + 16) % 10);
    for (int fg = 0; fg < 16; ++fg) {
      blocks += "|" + std::string(fg < 10 ? "0" : "1") + std::to_string(fg % 10);
      blocks += "\xdb\xdc\xdf\xdd\xde\xb0\xb1\xb2\xfe\x04";
    }
  }
  blocks += "|07|16\r\n\x1b[0m" + std::string(80, '\xdb');
  art.emplace_back("BLOCKS.ANS", blocks);
  // Cursor moves: a staircase by CUP, CUF/CUB, CUU/CUD, save/restore, erase.
  std::string moves = "\x1b[2J";
  for (int i = 1; i <= 12; ++i)
    moves += "\x1b[" + std::to_string(i) + ";" + std::to_string(i * 6) + "H\x1b[3" +
             std::to_string(i % 8) + ";4" + std::to_string((i + 3) % 8) + "m#" + std::to_string(i);
  moves += "\x1b[0m\x1b[14;1H\x1b[44mblue\x1b[K\x1b[0m\x1b[15;10H\x1b[s\x1b[5C\x1b[41m>\x1b[u<"
           "\x1b[3A\x1b[2B\x1b[42mup-down\x1b[10D\x1b[43m*\x1b[0m\x1b[16;70Hwraps past the end";
  art.emplace_back("MOVES.ANS", moves);
  // Bright and blinking colours, by SGR and by pipe code.
  std::string bright;
  for (int fg = 0; fg < 8; ++fg) {
    bright += "\x1b[0;3" + std::to_string(fg) + "mdim \x1b[1mbold \x1b[5mblink \x1b[22mdimblink ";
    bright += "\x1b[7mreverse\x1b[27m \x1b[4" + std::to_string(7 - fg) + "mon\x1b[0m|1" +
              std::to_string(fg % 6) + "|2" + std::to_string(fg % 4) + " pipe \x1b[5m\xdb\xdb\x1b[0m\r\n";
  }
  art.emplace_back("BRIGHT.ANS", bright);
  return art;
}

struct Bulletin {
  std::string name;
  std::string bytes;
};

// The sample BBS's four .ANS bulletins, as the demo makes them, and the
// test art.
std::vector<Bulletin> Bulletins(const TempDir& dir) {
  std::vector<Bulletin> all;
  fs::copy(kSample, dir.File("bbs"), fs::copy_options::recursive);
  ProgramResult r = RunZarnTop(dir.File("bbs"), {"-ALL"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const char* base : {"TOPCALL", "TOPPOST", "TOPUL", "TOPDL"}) {
    std::string name = std::string(base) + ".ANS";
    all.push_back({name, dir.Read("bbs/" + name)});
    EXPECT_FALSE(all.back().bytes.empty()) << name;
  }
  for (auto& [name, bytes] : TestArt()) all.push_back({name, bytes});
  return all;
}

// A grid one row lower: what a picture shifted down by a row matches.
ScreenGrid Shifted(const ScreenGrid& grid) {
  ScreenGrid shifted;
  shifted.rows = grid.rows + 1;
  shifted.cells.assign(kGridColumns, ScreenCell{});
  shifted.cells.insert(shifted.cells.end(), grid.cells.begin(), grid.cells.end());
  return shifted;
}

TEST(HtmlPictures, ChromiumDrawsEveryCellAsTheGridAndAsThePng) {
  std::string chromium = ChromiumPath();
  if (chromium.empty()) GTEST_SKIP() << "no chromium on PATH: the HTML pages are not opened";
  TempDir dir;
  for (const Bulletin& b : Bulletins(dir)) {
    for (BlinkMode blink : {BlinkMode::kBlink, BlinkMode::kIceColours}) {
      bool ice = blink == BlinkMode::kIceColours;
      if (ice && b.name.rfind("TOP", 0) == 0) continue;  // the samples have no blink
      SCOPED_TRACE(b.name + (ice ? " with iCE colours" : ""));
      ScreenGrid grid = InterpretBulletin(b.bytes);
      ASSERT_GT(grid.rows, 0);
      ASSERT_LE(grid.rows * kHtmlCellHeight, kWindowHeight);
      std::string page = b.name + (ice ? ".ice" : "") + ".html";
      dir.Write(page, HtmlPage(grid, b.name, blink));
      Image shot;
      std::string error, report;
      ASSERT_TRUE(Screenshot(chromium, dir, page, shot, error)) << error;
      EXPECT_EQ(CellMismatches(shot, grid, kHtmlCellWidth, blink, report), 0)
          << report;
      // The PNG of the same grid holds the page's pixels cell for cell:
      // one font and one grid for both.
      std::string png;
      ASSERT_TRUE(PngPicture(grid, blink, CellWidth::kEight, 1, png, error)) << error;
      Image picture;
      ASSERT_TRUE(DecodePng(png, picture));
      EXPECT_EQ(DifferingCells(shot, picture, grid.rows, kHtmlCellWidth, report), 0) << report;
    }
  }
}

TEST(HtmlPictures, ComparisonCatchesShiftsWrongColoursAndGaps) {
  std::string chromium = ChromiumPath();
  if (chromium.empty()) GTEST_SKIP() << "no chromium on PATH: the HTML pages are not opened";
  TempDir dir;
  ScreenGrid grid = InterpretBulletin(TestArt()[1].second);  // the blocks
  std::string page = HtmlPage(grid, "BLOCKS.ANS", BlinkMode::kBlink);
  dir.Write("good.html", page);
  Image shot;
  std::string error, report;
  ASSERT_TRUE(Screenshot(chromium, dir, "good.html", shot, error)) << error;
  ASSERT_EQ(CellMismatches(shot, grid, kHtmlCellWidth, BlinkMode::kBlink, report), 0)
      << report;
  // Against a grid one row lower, as a page drawn a row too low.
  EXPECT_GT(CellMismatches(shot, Shifted(grid), kHtmlCellWidth, BlinkMode::kBlink, report), 0);
  // One cell's colour changed.
  ScreenGrid recoloured = grid;
  recoloured.cells[5].attr ^= 0x10;
  EXPECT_EQ(CellMismatches(shot, recoloured, kHtmlCellWidth, BlinkMode::kBlink, report), 1);
  // A page whose rows do not touch: a line taller than the cells.
  std::string gapped = page;
  std::string line = "line-height:" + std::to_string(kHtmlCellHeight) + "px";
  ASSERT_NE(gapped.find(line), std::string::npos);
  gapped.replace(gapped.find(line), line.size(), "line-height:" + std::to_string(kHtmlCellHeight + 1) + "px");
  dir.Write("gapped.html", gapped);
  ASSERT_TRUE(Screenshot(chromium, dir, "gapped.html", shot, error)) << error;
  EXPECT_GT(CellMismatches(shot, grid, kHtmlCellWidth, BlinkMode::kBlink, report), 0);
}

TEST(PngPictures, DrawnInTheVgaFontEveryCellAsTheGrid) {
  TempDir dir;
  for (const Bulletin& b : Bulletins(dir)) {
    for (BlinkMode blink : {BlinkMode::kBlink, BlinkMode::kIceColours}) {
      for (CellWidth width : {CellWidth::kEight, CellWidth::kNine}) {
        bool ice = blink == BlinkMode::kIceColours;
        int cell_width = static_cast<int>(width);
        SCOPED_TRACE(b.name + (ice ? " with iCE colours" : "") + " at " + std::to_string(cell_width) + " px");
        ScreenGrid grid = InterpretBulletin(b.bytes);
        std::string png, error, report;
        ASSERT_TRUE(PngPicture(grid, blink, width, 1, png, error)) << error;
        Image image;
        ASSERT_TRUE(DecodePng(png, image));
        EXPECT_EQ(image.width, kGridColumns * cell_width);
        EXPECT_EQ(image.height, grid.rows * kGlyphHeight);
        EXPECT_EQ(CellMismatches(image, grid, cell_width, blink, report), 0)
            << report;
      }
    }
  }
}

// The 2x picture for high-density screens is the 1x one with every pixel
// made a 2x2 square, nothing smoothed.
TEST(PngPictures, TwiceTheScaleDoublesEveryPixel) {
  TempDir dir;
  for (const Bulletin& b : Bulletins(dir)) {
    for (CellWidth width : {CellWidth::kEight, CellWidth::kNine}) {
      SCOPED_TRACE(b.name + " at " + std::to_string(static_cast<int>(width)) + " px");
      ScreenGrid grid = InterpretBulletin(b.bytes);
      std::string png1, png2, error;
      ASSERT_TRUE(PngPicture(grid, BlinkMode::kIceColours, width, 1, png1, error)) << error;
      ASSERT_TRUE(PngPicture(grid, BlinkMode::kIceColours, width, 2, png2, error)) << error;
      Image one, two;
      ASSERT_TRUE(DecodePng(png1, one));
      ASSERT_TRUE(DecodePng(png2, two));
      ASSERT_EQ(two.width, 2 * one.width);
      ASSERT_EQ(two.height, 2 * one.height);
      EXPECT_EQ(PixelsNotDoubled(one, two), 0);
    }
  }
  std::string png, error;
  EXPECT_FALSE(PngPicture(InterpretBulletin("x"), BlinkMode::kBlink, CellWidth::kEight, 3, png, error));
  EXPECT_EQ(error, "the scale must be 1 or 2");
  // An empty bulletin is one blank row.
  ASSERT_TRUE(PngPicture(InterpretBulletin(""), BlinkMode::kBlink, CellWidth::kEight, 2, png, error));
  Image blank;
  ASSERT_TRUE(DecodePng(png, blank));
  EXPECT_EQ(blank.width, 2 * kGridColumns * kGlyphWidth);
  EXPECT_EQ(blank.height, 2 * kGlyphHeight);
}

TEST(PngPictures, ComparisonCatchesShiftsWrongColoursAndTheNinthColumn) {
  ScreenGrid grid = InterpretBulletin(TestArt()[1].second);
  std::string png, error, report;
  ASSERT_TRUE(PngPicture(grid, BlinkMode::kBlink, CellWidth::kEight, 1, png, error)) << error;
  Image image;
  ASSERT_TRUE(DecodePng(png, image));
  ASSERT_EQ(CellMismatches(image, grid, 8, BlinkMode::kBlink, report), 0) << report;
  EXPECT_GT(CellMismatches(image, Shifted(grid), 8, BlinkMode::kBlink, report), 0);
  ScreenGrid recoloured = grid;
  recoloured.cells[5].attr ^= 0x10;
  EXPECT_EQ(CellMismatches(image, recoloured, 8, BlinkMode::kBlink, report), 1);
  // A picture with a row of black pixels put in after the first row: every
  // row below it is drawn one pixel low.
  Image gapped = image;
  gapped.rgb.insert(gapped.rgb.begin() + static_cast<std::ptrdiff_t>(kGlyphHeight) * image.width * 3,
                    static_cast<std::size_t>(image.width) * 3, 0);
  gapped.height += 1;
  EXPECT_GT(CellMismatches(gapped, grid, 8, BlinkMode::kBlink, report), 0);
  // 9-pixel boxes whose ninth column is left as background, as a font
  // without the VGA card's rule draws them: the lines no longer join.
  ScreenGrid boxes = InterpretBulletin(TestArt()[0].second);
  ASSERT_TRUE(PngPicture(boxes, BlinkMode::kBlink, CellWidth::kNine, 1, png, error)) << error;
  ASSERT_TRUE(DecodePng(png, image));
  ASSERT_EQ(CellMismatches(image, boxes, 9, BlinkMode::kBlink, report), 0) << report;
  Image unjoined = image;
  for (int row = 0; row < boxes.rows; ++row)
    for (int col = 0; col < kGridColumns; ++col) {
      Rgb bg = kPcPalette[ColoursOf(boxes.At(row, col).attr, BlinkMode::kBlink).bg];
      for (int y = 0; y < kGlyphHeight; ++y) {
        std::uint8_t* p = &unjoined.rgb[(static_cast<std::size_t>(row * kGlyphHeight + y) * image.width +
                                         col * 9 + 8) * 3];
        p[0] = bg.r, p[1] = bg.g, p[2] = bg.b;
      }
    }
  EXPECT_GT(CellMismatches(unjoined, boxes, 9, BlinkMode::kBlink, report), 10);
}

}  // namespace
