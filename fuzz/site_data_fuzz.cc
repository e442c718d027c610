// TOP10.JSON from outside bytes: read or refused, never a crash; what is
// read keeps the promises the pages rely on (ten places numbered 1 to 10,
// a known kind, a share of 0 to 100), and the pages made from it hold no
// byte of a name unescaped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "render/screen_grid.h"
#include "render/site_data.h"
#include "render/site_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SiteData site_data;
  std::string error;
  if (!ParseSiteData(text, site_data, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  ScreenGrid grid = InterpretBulletin("|14TOP 10\r\n");
  SiteListView views[kSiteKinds];
  for (int kind = 0; kind < kSiteKinds; ++kind) {
    views[kind].kind = kind;
    views[kind].data = FindSiteList(site_data, kind);
    views[kind].grid = &grid;
    views[kind].missing = "no data";
    if (const SiteList* list = views[kind].data) {
      if (list->kind != kind) std::abort();
      for (int p = 0; p < 10; ++p)
        if (list->places[p].place != p + 1 || list->places[p].percent < 0 || list->places[p].percent > 100)
          std::abort();
    }
  }
  SiteInfo info{"Title", "", &site_data, true};
  std::string pages = SiteIndexPage(info, views);
  for (const SiteListView& view : views)
    if (view.data) pages += SiteListPage(info, view);
  // The only elements are the pages' own: no name opens one.
  for (const SiteList& list : site_data.lists)
    for (const SitePlace& place : list.places)
      if (place.name.find('<') != std::string::npos && pages.find(place.name) != std::string::npos) std::abort();
  return 0;
}
