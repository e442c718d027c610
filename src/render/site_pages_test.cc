/*
 * Renders the index and a list page from hand-made data and searches them for exact pieces of
 * HTML. One list is built and three are not, so one index covers both cases; the names carry
 * markup, quotes and an escape byte that must come out as plain text.
 */
#include "render/site_pages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

SiteList List(int kind) {
  SiteList list;
  list.kind = kind;
  list.title = SiteKindTitle(kind);
  list.total = 50;
  // Placeholders, flagged by the last field, fill all ten places before two real ones replace the
  // first. The fourth field is the share of the total: 30 of 50 is 60, 20 of 50 is 40.
  for (int p = 0; p < 10; ++p) list.places[p] = {p + 1, "<Not Available>", 0, 0, true};
  list.places[0] = {1, "Tom & \"Jerry\" <b>", 30, 60, false};
  list.places[1] = {2, "Ann\x1b[2J", 20, 40, false};
  return list;
}

TEST(SitePages, NamesAndTitlesAreTextNeverMarkup) {
  SiteData data;
  data.generated = "2026-12-25T04:30:00+01:00";
  data.lists = {List(0)};
  // The art spells out an entity as plain characters, so its ampersand has to be escaped once more
  // on the page.
  ScreenGrid grid = InterpretBulletin("|14<b>&amp;\r\n");
  SiteInfo site{"Station \"<X>\"", "", &data, true};
  // The views point into data and grid, so both must outlive them and data.lists must not grow
  // meanwhile.
  SiteListView views[kSiteKinds] = {{0, &data.lists[0], &grid, ""},
                                    {1, nullptr, nullptr, "TOP10.JSON holds no data for it"},
                                    {2, nullptr, nullptr, "its bulletin TOPUL.ANS is missing"},
                                    {3, nullptr, nullptr, "x"}};
  const std::string index = SiteIndexPage(site, views);
  EXPECT_NE(index.find("<h1>Station &quot;&lt;X&gt;&quot;</h1>"), std::string::npos);
  EXPECT_NE(index.find("<td>Tom &amp; &quot;Jerry&quot; &lt;b&gt;</td>"), std::string::npos);
  EXPECT_NE(index.find("<td>Ann[2J</td>"), std::string::npos);
  EXPECT_EQ(index.find('\x1b'), std::string::npos);
  EXPECT_NE(index.find("&lt;b&gt;&amp;amp;"), std::string::npos);  // the art's own text
  // The top three of the description, placeholders left out.
  EXPECT_NE(index.find("content=\"Top 10 Callers: 1. Tom &amp; &quot;Jerry&quot; &lt;b&gt; (30), 2. Ann[2J (20)."),
            std::string::npos);
  // Lists not built: said so, no link to a page that is not there.
  EXPECT_NE(index.find("<li>Top 10 Posters (not built)</li>"), std::string::npos);
  EXPECT_NE(index.find("Not built tonight: its bulletin TOPUL.ANS is missing."), std::string::npos);
  EXPECT_EQ(index.find("posters.html"), std::string::npos);
  EXPECT_NE(index.find("<time datetime=\"2026-12-25T04:30:00+01:00\">25 December 2026, 04:30 (UTC+01:00)</time>"),
            std::string::npos);

  const std::string page = SiteListPage(site, views[0]);
  EXPECT_NE(page.find("<meta property=\"og:image\" content=\"callers.png\">"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"index.html\">"), std::string::npos);
  // No closing slash here: the page puts one between base_url and the file name.
  site.base_url = "https://bbs.example.org/top";
  EXPECT_NE(SiteListPage(site, views[0]).find("content=\"https://bbs.example.org/top/callers.png\""),
            std::string::npos);
}

}  // namespace
