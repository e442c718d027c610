// The pages of the Top 10 site: the index with every list, one page per
// list, and the style sheet they share.  Each list is shown twice: as its
// bulletin's art (hidden from screen readers) and as a table of the data
// (what screen readers and search engines read).  No script, nothing
// fetched from elsewhere: the style sheet, the font and the pictures are
// files of the site itself.
#pragma once

#include <span>
#include <string>

#include "render/screen_grid.h"
#include "render/site_data.h"

// The site's fixed file names.
inline constexpr char kSiteIndex[] = "index.html";
inline constexpr char kSiteStyle[] = "site.css";
inline constexpr char kSiteFont[] = "zarn-vga.ttf";
inline constexpr char kSiteJson[] = "TOP10.JSON";
inline constexpr char kSiteCsv[] = "TOP10.CSV";

// What the pages say about the site as a whole.
struct SiteInfo {
  std::string title;     // --title, UTF-8
  std::string base_url;  // --url, "" for relative picture addresses
  const SiteData* data = nullptr;  // null when TOP10.JSON is missing
  bool have_csv = false;
};

// One of the four lists: built (data and grid set) or not (missing says why).
struct SiteListView {
  int kind = 0;
  const SiteList* data = nullptr;
  const ScreenGrid* grid = nullptr;
  std::string missing;  // "its bulletin TOPUL.ANS is missing", ...
};

// The list's page and pictures: "callers.html", "callers.png",
// "callers-2x.png".
std::string SiteListFile(int kind, const char* suffix);

std::string SiteIndexPage(const SiteInfo& site, std::span<const SiteListView> lists);
std::string SiteListPage(const SiteInfo& site, const SiteListView& list);
std::string SiteStyleSheet();
