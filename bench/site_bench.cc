// The site of four Top 10 lists, as zarn_site makes it: the pictures (1x
// and 2x of each list), the pages (index, four list pages, style sheet)
// and the publishing of all its files into a new folder swapped in.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_bulletin.h"
#include "render/pixel_font_ttf.h"
#include "render/screen_grid.h"
#include "render/site_data.h"
#include "render/site_folder.h"
#include "render/site_pages.h"
#include "render/site_picture.h"

namespace {

// A list's bulletin the size of the sample's: a box of 21 rows with pipe
// codes, ANSI colours and bar graphs.
std::string ListBulletin(int kind) { return BenchBulletin("TOP 10 LIST " + std::to_string(kind), 6); }

struct Night {
  SiteData data;
  ScreenGrid grids[kSiteKinds];
  SiteListView views[kSiteKinds];
  SiteInfo site;
};

// Made in place once: the views point into it.
Night& SampleNight() {
  static Night night;
  static bool made = [] {
    Night& n = night;
    n.data.generator = "ZARN_TOP 1.05";
    n.data.generated = "2026-12-25T04:30:00+01:00";
    for (int kind = 0; kind < kSiteKinds; ++kind) {
      SiteList list;
      list.kind = kind;
      list.title = SiteKindTitle(kind);
      list.bulletin = "TOP" + std::to_string(kind);
      list.total = 12345;
      for (int p = 0; p < 10; ++p)
        list.places[p] = {p + 1, "Caller Number " + std::to_string(p + 1), 9000 - p * 700, 20 - p, false};
      n.data.lists.push_back(list);
    }
    for (int kind = 0; kind < kSiteKinds; ++kind) {
      n.grids[kind] = InterpretBulletin(ListBulletin(kind));
      n.views[kind] = {kind, &n.data.lists[kind], &n.grids[kind], ""};
    }
    n.site.title = "Zarnwood Station BBS";
    n.site.data = &n.data;
    n.site.have_csv = true;
    return true;
  }();
  static_cast<void>(made);
  return night;
}

std::vector<SiteFile> Pictures(const Night& night) {
  std::vector<SiteFile> files;
  std::string error;
  SitePictures(night.views, files, error);
  return files;
}

std::vector<SiteFile> Pages(const Night& night) {
  std::vector<SiteFile> files;
  for (const SiteListView& view : night.views) files.push_back({SiteListFile(view.kind, ".html"), SiteListPage(night.site, view)});
  files.push_back({kSiteStyle, SiteStyleSheet()});
  files.push_back({kSiteIndex, SiteIndexPage(night.site, night.views)});
  return files;
}

void BM_SitePictures(benchmark::State& state) {
  const Night& night = SampleNight();
  for (auto _ : state) benchmark::DoNotOptimize(Pictures(night));
}
BENCHMARK(BM_SitePictures)->Unit(benchmark::kMillisecond);

void BM_SitePages(benchmark::State& state) {
  const Night& night = SampleNight();
  for (auto _ : state) benchmark::DoNotOptimize(Pages(night));
}
BENCHMARK(BM_SitePages)->Unit(benchmark::kMillisecond);

// The font file, made once a run.
void BM_SiteFont(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(PixelFontTtf());
}
BENCHMARK(BM_SiteFont)->Unit(benchmark::kMillisecond);

// Everything a run makes and publishes (every file flushed to the disk),
// in ZARN_BENCH_DIR (default /tmp).
void BM_SiteWhole(benchmark::State& state) {
  const Night& night = SampleNight();
  const char* base = std::getenv("ZARN_BENCH_DIR");
  const std::string target = std::string(base ? base : "/tmp") + "/zarn-site-bench";
  for (auto _ : state) {
    std::vector<SiteFile> files = Pictures(night);
    for (SiteFile& page : Pages(night)) files.push_back(std::move(page));
    files.push_back({kSiteFont, PixelFontTtf()});
    std::string error;
    if (!PublishSite(target, files, error)) state.SkipWithError(error.c_str());
  }
}
BENCHMARK(BM_SiteWhole)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The publishing alone: the files made once, written and swapped in.
void BM_SitePublish(benchmark::State& state) {
  const Night& night = SampleNight();
  std::vector<SiteFile> files = Pictures(night);
  for (SiteFile& page : Pages(night)) files.push_back(std::move(page));
  files.push_back({kSiteFont, PixelFontTtf()});
  const char* base = std::getenv("ZARN_BENCH_DIR");
  const std::string target = std::string(base ? base : "/tmp") + "/zarn-site-bench";
  for (auto _ : state) {
    std::string error;
    if (!PublishSite(target, files, error)) state.SkipWithError(error.c_str());
  }
}
BENCHMARK(BM_SitePublish)->Unit(benchmark::kMillisecond);

}  // namespace
