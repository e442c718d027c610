// Rendering one bulletin the size of a Top 10 list (a box of 27 rows, pipe
// codes, ANSI colours and bar graphs): the grid, then each writer; and the
// pictures of the sample BBS's four lists.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_bulletin.h"
#include "bbsdata/system_rec.h"
#include "config/config_rec.h"
#include "support/memory_console.h"
#include "toplists/list_kinds.h"
#include "render/ansi_writer.h"
#include "render/html_writer.h"
#include "render/pixel_font_ttf.h"
#include "render/png_writer.h"
#include "render/screen_grid.h"

namespace {

namespace fs = std::filesystem;

std::string TopTenBulletin() { return BenchBulletin("TOP 10 CALLERS", 12); }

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
    if (!PngPicture(InterpretBulletin(bytes), BlinkMode::kBlink, CellWidth::kEight, 1, png, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(png);
  }
}
BENCHMARK(BM_PngPicture)->Unit(benchmark::kMillisecond);

// The sample BBS's four .ANS bulletins, made in a scratch copy of it the
// way the demo makes them.
std::vector<std::string> SampleBulletins() {
  static const std::vector<std::string> bulletins = [] {
    const fs::path scratch = fs::temp_directory_path() / ("zarn_render_bench_" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::copy(fs::path(ZARN_SOURCE_DIR) / "examples" / "sample-bbs", scratch,
             fs::copy_options::recursive);
    const fs::path old_cwd = fs::current_path();
    fs::current_path(scratch);
    StartMemoryConsole("");
    ConfigRec config{};
    SystemRec system{};
    ListTables tables{};
    FileFailure failure;
    const StatKind all[] = {StatKind::Callers, StatKind::Posters, StatKind::Uploaders,
                            StatKind::Downloaders};
    if (!LoadConfig(config) || ReadSystemRec(config.SysPath.Str(), system, failure) != 0) std::abort();
    GenerateLists(all, config, system, tables);
    std::vector<std::string> read;
    for (const char* name : {"TOPCALL.ANS", "TOPPOST.ANS", "TOPUL.ANS", "TOPDL.ANS"}) {
      std::ifstream in(name, std::ios::binary);
      read.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::current_path(old_cwd);
    fs::remove_all(scratch);
    return read;
  }();
  return bulletins;
}

// The four sample lists drawn as PNG pictures from their grids, at the
// scale given (the site's 1x and 2x pictures).
void BM_PngSampleLists(benchmark::State& state) {
  std::vector<ScreenGrid> grids;
  for (const std::string& bytes : SampleBulletins()) grids.push_back(InterpretBulletin(bytes));
  const int scale = static_cast<int>(state.range(0));
  std::string png, error;
  std::size_t size = 0;
  for (auto _ : state) {
    size = 0;
    for (const ScreenGrid& grid : grids) {
      if (!PngPicture(grid, BlinkMode::kBlink, CellWidth::kEight, scale, png, error))
        state.SkipWithError(error.c_str());
      size += png.size();
    }
    benchmark::DoNotOptimize(png);
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PngSampleLists)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
