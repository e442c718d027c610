// Rendering one bulletin the size of a Top 10 list (a box of 27 rows, pipe
// codes, ANSI colours and bar graphs): the grid, then each writer.
#include <benchmark/benchmark.h>

#include <string>

#include "render/ansi_writer.h"
#include "render/html_writer.h"
#include "render/pixel_font_ttf.h"
#include "render/png_writer.h"
#include "render/screen_grid.h"

namespace {

std::string TopTenBulletin() {
  std::string b = "\x1b[0;1;34m\xc9" + std::string(77, '\xcd') + "\xbb\r\n";
  b += "\xba\x1b[1;33m" + std::string(26, ' ') + "\xb0\xb1\xb2\xdb TOP 10 CALLERS \xdb\xb2\xb1\xb0" +
       std::string(27, ' ') + "\x1b[1;34m\xba\r\n";
  b += "\xc7" + std::string(77, '\xc4') + "\xb6\r\n";
  for (int place = 1; place <= 10; ++place) {
    std::string p = std::to_string(place);
    b += "\xba  |14" + std::string(place < 10 ? " " : "") + p + ".  |15Caller Number " + p +
         std::string(19, ' ') + "|10" + std::to_string(9000 - place * 700) + "    |13 " +
         std::to_string(20 - place) + "%  |09|17" + std::string(11 - place, '\xb2') + "|08|16" +
         std::string(9 + place, '\xb0') + "    |09\xba\r\n";
  }
  for (int row = 0; row < 12; ++row) b += "\xba" + std::string(77, ' ') + "\xba\r\n";
  b += "\xc8" + std::string(77, '\xcd') + "\xbc\r\n\x1b[0m";
  return b;
}

void BM_InterpretBulletin(benchmark::State& state) {
  std::string bytes = TopTenBulletin();
  for (auto _ : state) benchmark::DoNotOptimize(InterpretBulletin(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_InterpretBulletin);

void BM_TerminalText(benchmark::State& state) {
  std::string bytes = TopTenBulletin();
  for (auto _ : state) benchmark::DoNotOptimize(TerminalText(InterpretBulletin(bytes), BlinkMode::kBlink));
}
BENCHMARK(BM_TerminalText);

void BM_AnsiText(benchmark::State& state) {
  std::string bytes = TopTenBulletin();
  for (auto _ : state) benchmark::DoNotOptimize(AnsiText(InterpretBulletin(bytes)));
}
BENCHMARK(BM_AnsiText);

// The page with the font already made (it is made once a process).
void BM_HtmlPage(benchmark::State& state) {
  std::string bytes = TopTenBulletin();
  HtmlPage(InterpretBulletin(bytes), "TOPCALL.ANS", BlinkMode::kBlink);
  for (auto _ : state)
    benchmark::DoNotOptimize(HtmlPage(InterpretBulletin(bytes), "TOPCALL.ANS", BlinkMode::kBlink));
}
BENCHMARK(BM_HtmlPage)->Unit(benchmark::kMicrosecond);

// The font once: the first page of a zarn_preview run pays it.
void BM_PixelFontTtf(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(PixelFontTtf());
}
BENCHMARK(BM_PixelFontTtf)->Unit(benchmark::kMicrosecond);

void BM_PngPicture(benchmark::State& state) {
  std::string bytes = TopTenBulletin();
  std::string png, error;
  for (auto _ : state) {
    if (!PngPicture(InterpretBulletin(bytes), BlinkMode::kBlink, CellWidth::kEight, png, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(png);
  }
}
BENCHMARK(BM_PngPicture)->Unit(benchmark::kMillisecond);

}  // namespace
