/*
 * Draws a screen grid as HTML by joining strings. Each cell's attribute becomes class names and
 * its byte an escaped UTF-8 glyph, while the style rules give those classes their colours and name
 * the font. The exported functions wrap these two halves in different ways, so a class name
 * changed in the rules must change in the spans too. The embedded font is built on first need and
 * kept for the rest of the run.
 */
#include "render/html_writer.h"

#include <cstdio>

#include "base/cp437.h"
#include "render/pixel_font_ttf.h"

namespace {

// Three bytes make 24 bits, read off as four digits of 6 bits; the digits of missing bytes become
// '='. The single byte "M" (0x4D) gives digits 19 and 16, so "TQ==".
std::string Base64(const std::string& data) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < data.size(); i += 3) {
    // Through uint8_t first: where char is signed, a byte from 0x80 up would spread its sign over
    // the higher bits.
    std::uint32_t v = static_cast<std::uint8_t>(data[i]) << 16;
    if (i + 1 < data.size()) v |= static_cast<std::uint8_t>(data[i + 1]) << 8;
    if (i + 2 < data.size()) v |= static_cast<std::uint8_t>(data[i + 2]);
    out += kDigits[v >> 18 & 63];
    out += kDigits[v >> 12 & 63];
    out += i + 1 < data.size() ? kDigits[v >> 6 & 63] : '=';
    out += i + 2 < data.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

std::string Hex(const Rgb& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

// The font is the same for every page: made once.
const std::string& FontUri() {
  static const std::string uri = "data:font/ttf;base64," + Base64(PixelFontTtf());
  return uri;
}

// The 16 colours as classes zarn-fN and zarn-bN.  The line height is the
// cell height and the font's ascent and descent fill it, so the rows'
// backgrounds and the block characters touch.  Blinking text stays still
// for a reader who asks for less motion.
std::string Css(std::string_view font_url) {
  // The address stands in url() without quotes or escaping, so it must hold no blanks, quotes or
  // parentheses.
  std::string css = "@font-face{font-family:\"ZARN VGA\";src:url(" + std::string(font_url) +
                    ") format(\"truetype\");font-display:block;}\n";
  css += ".zarn-screen{display:block;margin:0;padding:0;width:" +
         std::to_string(kGridColumns * kHtmlCellWidth) +
         "px;background:#000;color:#aaaaaa;font-family:\"ZARN VGA\";font-size:" +
         std::to_string(kHtmlCellHeight) + "px;line-height:" + std::to_string(kHtmlCellHeight) +
         "px;white-space:pre;overflow:hidden;font-kerning:none;font-variant-ligatures:none;"
         "-webkit-font-smoothing:none;text-rendering:optimizeSpeed}\n";
  for (int i = 0; i < 16; ++i) {
    css += ".zarn-f" + std::to_string(i) + "{color:" + Hex(kPcPalette[i]) + "}";
    css += ".zarn-b" + std::to_string(i) + "{background:" + Hex(kPcPalette[i]) + "}\n";
  }
  // With step-end the text keeps its colour for half the period and is transparent for the other
  // half; the background is not animated and stays.
  css += "@keyframes zarn-blink{50%{color:transparent}}\n"
         ".zarn-k{animation:zarn-blink 1.066s step-end infinite}\n"
         "@media (prefers-reduced-motion:reduce){.zarn-k{animation:none}}\n";
  return css;
}

std::string Style() { return "<style>\n" + Css(FontUri()) + "</style>\n"; }

std::string Escaped(std::uint8_t ch) {
  switch (ch) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    default: return std::string(Cp437Utf8(ch));
  }
}

// Runs of one attribute in one span; every row written whole and ended by
// a line feed, so each row is one line of the <pre>.
std::string Pre(const ScreenGrid& grid, BlinkMode blink) {
  std::string out = "<pre class=\"zarn-screen\">";
  for (int row = 0; row < grid.rows; ++row) {
    int col = 0;
    while (col < kGridColumns) {
      std::uint8_t attr = grid.At(row, col).attr;
      CellColours c = ColoursOf(attr, blink);
      out += "<span class=\"zarn-f" + std::to_string(c.fg) + " zarn-b" + std::to_string(c.bg) +
             (c.blink ? " zarn-k" : "") + "\">";
      // The first cell matches its own attribute, so each pass takes at least one column and the
      // outer loop ends.
      for (; col < kGridColumns && grid.At(row, col).attr == attr; ++col)
        out += Escaped(grid.At(row, col).ch);
      out += "</span>";
    }
    out += "\n";
  }
  out += "</pre>\n";
  return out;
}

}  // namespace

std::string HtmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        // The cast keeps UTF-8 bytes from 0x80 up, which a signed char would hold as negative
        // numbers, below 32.
        if (static_cast<unsigned char>(c) >= 32 && c != 127) out += c;
    }
  }
  return out;
}

// The title is escaped here, so it must come in plain; one escaped already would show its entities
// as text.
std::string HtmlPage(const ScreenGrid& grid, std::string_view title, BlinkMode blink) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
         HtmlText(title) + "</title>\n" + Style() +
         "<style>body{margin:0;padding:0;background:#000}</style>\n</head>\n<body>\n" +
         Pre(grid, blink) + "</body>\n</html>\n";
}

// Brings the whole font along, so several fragments in one page repeat it; HtmlScreenCss with
// HtmlScreen avoids that.
std::string HtmlFragment(const ScreenGrid& grid, BlinkMode blink) {
  return Style() + Pre(grid, blink);
}

std::string HtmlScreenCss(std::string_view font_url) { return Css(font_url); }

std::string HtmlScreen(const ScreenGrid& grid, BlinkMode blink) { return Pre(grid, blink); }
