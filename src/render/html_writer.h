// The grid as HTML: a <pre> of 80 columns in the VGA font, embedded as a
// data: URI, with the 16 PC colours.  No scripts and nothing fetched.
#pragma once

#include <string>
#include <string_view>

#include "base/pc_colours.h"
#include "render/screen_grid.h"

// Text for HTML content and attribute values alike; control bytes (none
// belong in a title or a name) are left out.
std::string HtmlText(std::string_view text);

// A whole page, UTF-8, with the title given (the bulletin's file name).
std::string HtmlPage(const ScreenGrid& grid, std::string_view title, BlinkMode blink);

// A <style> and the <pre class="zarn-screen"> to paste into a page; its
// class names all begin "zarn-".
std::string HtmlFragment(const ScreenGrid& grid, BlinkMode blink);

// For pages that share one style sheet and one font file: the style
// sheet's rules (no <style> element) with the font fetched from font_url,
// and the <pre class="zarn-screen"> alone.
std::string HtmlScreenCss(std::string_view font_url);
std::string HtmlScreen(const ScreenGrid& grid, BlinkMode blink);

// The cell size the pages are drawn with, in CSS pixels.
constexpr int kHtmlCellWidth = 8;
constexpr int kHtmlCellHeight = 16;
