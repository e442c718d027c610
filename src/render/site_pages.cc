/*
 * Builds the site's HTML pages and style sheet as strings; nothing here touches the disk.
 * SiteIndexPage and SiteListPage each join Head, a page header, one or more Sections and Footer. A
 * list whose data is null was not built and gets a line with the reason in place of art and table.
 * Titles, names and descriptions stay plain text until they are put into markup, where they pass
 * through HtmlText once.
 */
#include "render/site_pages.h"

#include "render/html_writer.h"

namespace {

// Indexed by kind, 0 to 3, in the order of SiteKindName.
const char* CountHeading(int kind) {
  static const char* const kHeadings[kSiteKinds] = {"Calls", "Messages", "Uploads", "Downloads"};
  return kHeadings[kind];
}

// Falls back to the fixed heading when the list was not built or its title is empty. The result is
// plain text, so callers pass it through HtmlText when writing markup.
std::string Title(const SiteListView& list) {
  return list.data && !list.data->title.empty() ? list.data->title : SiteKindTitle(list.kind);
}

// The picture's address as a link preview needs it: absolute with --url.
std::string ImageAddress(const SiteInfo& site, const std::string& file) {
  // Without a base address the bare file name is used, relative to the page. This return also
  // guarantees that back() below has a character to read.
  if (site.base_url.empty()) return file;
  std::string base = site.base_url;
  if (base.back() != '/') base += '/';
  return base + file;
}

// "1. Marta Zarnecki (1234 calls), 2. ..."; the places nobody fills are
// left out.
std::string TopThree(const SiteList& list) {
  std::string text;
  for (int i = 0; i < 3; ++i) {
    const SitePlace& place = list.places[i];
    // Stops at the first placeholder rather than skipping it, so the text holds only the filled
    // places ahead of it.
    if (place.placeholder) break;
    if (!text.empty()) text += ", ";
    text += std::to_string(place.place) + ". " + place.name + " (" + std::to_string(place.count) +
            ")";
  }
  return text.empty() ? "Nobody is ranked yet." : text;
}

// An empty grid counts as one row, so the height given to the browser is never zero.
int PictureHeight(const ScreenGrid& grid) { return (grid.rows > 0 ? grid.rows : 1) * kHtmlCellHeight; }

// page_title and description must be plain text, as they pass through HtmlText here. picture may
// be null; when it is set its grid must be too, because the image height comes from it.
std::string Head(const SiteInfo& site, const std::string& page_title, const std::string& description,
                 const SiteListView* picture) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                    "<title>" + HtmlText(page_title) + "</title>\n"
                    "<meta name=\"description\" content=\"" + HtmlText(description) + "\">\n"
                    "<link rel=\"stylesheet\" href=\"" + kSiteStyle + "\">\n";
  out += "<meta property=\"og:type\" content=\"website\">\n"
         "<meta property=\"og:title\" content=\"" + HtmlText(page_title) + "\">\n"
         "<meta property=\"og:description\" content=\"" + HtmlText(description) + "\">\n"
         "<meta name=\"twitter:title\" content=\"" + HtmlText(page_title) + "\">\n"
         "<meta name=\"twitter:description\" content=\"" + HtmlText(description) + "\">\n";
  if (picture) {
    // Passed through HtmlText after joining, because the base address comes from the site's
    // settings and ends up inside an attribute.
    const std::string image = HtmlText(ImageAddress(site, SiteListFile(picture->kind, ".png")));
    out += "<meta property=\"og:image\" content=\"" + image + "\">\n"
           "<meta property=\"og:image:type\" content=\"image/png\">\n"
           "<meta property=\"og:image:width\" content=\"" + std::to_string(kGridColumns * kHtmlCellWidth) + "\">\n"
           "<meta property=\"og:image:height\" content=\"" + std::to_string(PictureHeight(*picture->grid)) + "\">\n"
           "<meta property=\"og:image:alt\" content=\"" + HtmlText(Title(*picture)) + " as a bulletin\">\n"
           "<meta name=\"twitter:card\" content=\"summary_large_image\">\n"
           "<meta name=\"twitter:image\" content=\"" + image + "\">\n";
  } else {
    out += "<meta name=\"twitter:card\" content=\"summary\">\n";
  }
  return out + "</head>\n";
}

// The datetime attribute gets the time as written in the data, for programs, and the visible text
// gets the readable form.
std::string Updated(const SiteInfo& site) {
  if (!site.data) return "<p class=\"updated\">No data: TOP10.JSON is missing.</p>\n";
  return "<p class=\"updated\">Updated <time datetime=\"" + HtmlText(site.data->generated) + "\">" +
         HtmlText(ReadableTime(site.data->generated)) + "</time></p>\n";
}

// Both links hang on the data: without it the CSV is not offered either, whatever have_csv says.
std::string DataLinks(const SiteInfo& site) {
  if (!site.data) return "";
  std::string out = "<p>The lists as data: <a href=\"" + std::string(kSiteJson) + "\">" + kSiteJson + "</a>";
  if (site.have_csv) out += ", <a href=\"" + std::string(kSiteCsv) + "\">" + kSiteCsv + "</a>";
  return out + ".</p>\n";
}

std::string Footer(const SiteInfo& site) {
  std::string out = "<footer>\n" + DataLinks(site);
  if (site.data && !site.data->generator.empty())
    out += "<p>Made by " + HtmlText(site.data->generator) + ".</p>\n";
  return out + "</footer>\n";
}

// Needs list.data, which Section checks first. id is that of the section's heading, which thereby
// names the table for screen readers.
std::string Table(const SiteListView& list, const std::string& id) {
  const SiteList& data = *list.data;
  std::string out = "<table aria-labelledby=\"" + id + "\">\n<thead><tr><th scope=\"col\">Place</th>"
                    "<th scope=\"col\">Name</th><th scope=\"col\">" + CountHeading(list.kind) +
                    "</th><th scope=\"col\">Share</th></tr></thead>\n<tbody>\n";
  // All ten places get a row, placeholders too; those carry the class "open", which the style
  // sheet shows in a dimmer colour.
  for (const SitePlace& place : data.places) {
    out += "<tr" + std::string(place.placeholder ? " class=\"open\"" : "") + "><td>" +
           std::to_string(place.place) + "</td><td>" + HtmlText(place.name) + "</td><td>" +
           std::to_string(place.count) + "</td><td>" + std::to_string(place.percent) + "%</td></tr>\n";
  }
  return out + "</tbody>\n</table>\n<p class=\"total\">" + CountHeading(list.kind) + " in all: " +
         std::to_string(data.total) + "</p>\n";
}

// A list as art and table, or the line that says why it is not there.
// heading_link: the index links each heading to the list's own page.
std::string Section(const SiteListView& list, bool heading_link, const char* level) {
  // Built from the kind, for example "posters-title", so the ids on the index differ as long as
  // each kind is there once.
  const std::string id = std::string(SiteKindName(list.kind)) + "-title";
  const std::string title = HtmlText(Title(list));
  std::string out = "<section aria-labelledby=\"" + id + "\">\n<" + level + " id=\"" + id + "\">";
  // A list that was not built gets a plain heading, because SiteListPage cannot make a page
  // without data to link to.
  if (heading_link && list.data)
    out += "<a href=\"" + SiteListFile(list.kind, ".html") + "\">" + title + "</a>";
  else
    out += title;
  out += std::string("</") + level + ">\n";
  // Returns before list.grid is read, so a list that was not built needs no grid.
  if (!list.data) return out + "<p class=\"missing\">Not built tonight: " + HtmlText(list.missing) + ".</p>\n</section>\n";
  // The art is a picture made of text: hidden from screen readers and
  // inert (not focusable or selectable) as a picture is; the table below
  // carries the same places.
  out += "<div class=\"art\" aria-hidden=\"true\" inert>" + HtmlScreen(*list.grid, BlinkMode::kBlink) + "</div>\n";
  return out + Table(list, id) + "</section>\n";
}

}  // namespace

// The one place where a list's file names are made, so links, pictures and the files themselves
// agree: kind 1 with "-2x.png" gives "posters-2x.png". Kind names are fixed words, so the results
// go into markup as they are.
std::string SiteListFile(int kind, const char* suffix) { return std::string(SiteKindName(kind)) + suffix; }

std::string SiteIndexPage(const SiteInfo& site, std::span<const SiteListView> lists) {
  std::string description;
  const SiteListView* picture = nullptr;
  for (const SiteListView& list : lists) {
    if (!list.data) continue;
    // The first list that was built supplies the preview picture; if none was, Head writes the
    // tags without an image.
    if (!picture) picture = &list;
    if (!description.empty()) description += " ";
    description += Title(list) + ": " + TopThree(*list.data);
    // TopThree ends in a full stop only when nobody is ranked. Otherwise it ends in a bracket and
    // gets one here, as in "Top 10 Posters: 1. Ann (12), 2. Bob (9)."
    if (description.back() != '.') description += ".";
  }
  if (description.empty()) description = "The Top 10 lists of the BBS.";
  std::string out = Head(site, site.title, description, picture);
  out += "<body>\n<header>\n<h1>" + HtmlText(site.title) + "</h1>\n" + Updated(site) +
         "<nav aria-label=\"Lists\"><ul>\n";
  for (const SiteListView& list : lists) {
    // Every list passed in appears in the navigation, in the order given; only those with data are
    // links.
    if (list.data)
      out += "<li><a href=\"" + SiteListFile(list.kind, ".html") + "\">" + HtmlText(Title(list)) + "</a></li>\n";
    else
      out += "<li>" + HtmlText(Title(list)) + " (not built)</li>\n";
  }
  out += "</ul></nav>\n</header>\n<main>\n";
  for (const SiteListView& list : lists) out += Section(list, true, "h2");
  return out + "</main>\n" + Footer(site) + "</body>\n</html>\n";
}

// list.data and list.grid must both be set: they are read here without the check that
// SiteIndexPage makes for each list.
std::string SiteListPage(const SiteInfo& site, const SiteListView& list) {
  const std::string title = Title(list);
  const std::string png = SiteListFile(list.kind, ".png");
  const std::string png2 = SiteListFile(list.kind, "-2x.png");
  // title is still plain text at this point, since Head does the HtmlText step itself. The bytes
  // between the two titles are an en dash in UTF-8.
  std::string out = Head(site, title + " \xE2\x80\x93 " + site.title, title + ": " + TopThree(*list.data), &list);
  out += "<body>\n<header>\n<p class=\"site\"><a href=\"" + std::string(kSiteIndex) + "\">" +
         HtmlText(site.title) + "</a></p>\n" + Updated(site) + "</header>\n<main>\n";
  // The list's title is the page's main heading here, hence h1 and no link to itself; on the index
  // the site's title has that rank.
  out += Section(list, false, "h1");
  // Width and height are those of the normal picture. The double one is shown in the same box, so
  // the layout is the same whichever the browser picks.
  out += "<figure>\n<img src=\"" + png + "\" srcset=\"" + png + " 1x, " + png2 + " 2x\" width=\"" +
         std::to_string(kGridColumns * kHtmlCellWidth) + "\" height=\"" +
         std::to_string(PictureHeight(*list.grid)) + "\" alt=\"" + HtmlText(title) +
         " as the bulletin shows it, the same places as the table\">\n"
         "<figcaption>The picture to share: <a href=\"" + png + "\">" + png + "</a> (high density: <a href=\"" +
         png2 + "\">" + png2 + "</a>)</figcaption>\n</figure>\n";
  return out + "</main>\n" + Footer(site) + "</body>\n</html>\n";
}

// The site's own rules follow those of HtmlScreenCss. 2.5cqi is 1/40 of the width of .art, which
// is why .art must stay a container. On a 390 px phone the padding leaves 366 px: 2.5% is 9.15,
// rounded down to 9.125, and a row is 365 px wide. The font size is given twice because a browser
// without round() drops the second rule and keeps the first. The media rules must come after both
// to win.
std::string SiteStyleSheet() {
  // The art's cells are 0.5em by 1em.  The font size is the cell height:
  // 16 px, or the width available divided by the 40em of a row when that
  // is less (a phone), so a row always fits whole and its cells stay in
  // line; on a wide screen it grows by whole steps (32 px, 48 px), so the
  // glyphs' pixels stay whole pixels.  A phone's size is rounded down to
  // 1/8 px, so that a cell's width is one the browser lays text out in
  // exactly and the 80 cells of a row end where the row's box does.
  return HtmlScreenCss(kSiteFont) +
         ":root{color-scheme:dark}\n"
         "html{background:#101010;color:#e6e6e6;font:16px/1.5 system-ui,sans-serif}\n"
         "body{margin:0;padding:16px 12px}\n"
         "header,footer,section,figure{text-align:center;margin:0 auto 2rem}\n"
         "h1,h2{font-weight:600;margin:.5em 0}\n"
         "a{color:#8cc8ff}a:visited{color:#c8a8ff}\n"
         "nav ul{list-style:none;padding:0;margin:0}nav li{display:inline-block;margin:0 .6em}\n"
         ".missing{color:#ffcc66}\n"
         ".art{container-type:inline-size;width:100%;margin:0 auto 1rem}\n"
         ".art .zarn-screen{width:40em;margin:0 auto;line-height:1em;height:auto;text-align:left;"
         "font-size:min(16px,2.5cqi);font-size:min(16px,round(down,2.5cqi,.125px))}\n"
         "@media (min-width:1344px){.art .zarn-screen{font-size:min(32px,2.5cqi)}}\n"
         "@media (min-width:2008px){.art .zarn-screen{font-size:min(48px,2.5cqi)}}\n"
         "table{margin:0 auto;border-collapse:collapse;text-align:left}\n"
         "th,td{padding:.15em .7em;border-bottom:1px solid #333}\n"
         "td:first-child,td:nth-child(3),td:nth-child(4){text-align:right;font-variant-numeric:tabular-nums}\n"
         "tr.open td{color:#b0b0b0}\n"
         ".total{color:#c0c0c0}\n"
         "img{max-width:100%;height:auto;image-rendering:pixelated}\n";
}
