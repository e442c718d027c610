#include "render/png_writer.h"

#include <ansilove.h>

#include "render/ansi_writer.h"

bool PngPicture(const ScreenGrid& grid, BlinkMode blink, CellWidth width, std::string& png,
                std::string& error) {
  ScreenGrid drawn = grid;
  if (drawn.rows == 0) {
    drawn.rows = 1;
    drawn.cells.resize(kGridColumns);
  }
  // Every row placed and written whole, so libansilove's line ends and its
  // wrap never decide where a row goes.
  std::string ansi = PositionedAnsiText(drawn);
  ansilove_ctx ctx;
  ansilove_options options;
  if (ansilove_init(&ctx, &options) != 0) {
    error = "libansilove cannot start";
    return false;
  }
  ctx.buffer = reinterpret_cast<std::uint8_t*>(ansi.data());
  ctx.length = ansi.size();
  ctx.maplen = 0;  // our buffer: libansilove must not unmap it
  options.font = ANSILOVE_FONT_CP437;
  options.bits = static_cast<std::uint8_t>(width);
  options.columns = kGridColumns;
  options.icecolors = blink == BlinkMode::kIceColours;
  int status = ansilove_ansi(&ctx, &options);
  if (status == 0 && ctx.png.buffer && ctx.png.length > 0) {
    png.assign(reinterpret_cast<const char*>(ctx.png.buffer), static_cast<std::size_t>(ctx.png.length));
  } else {
    const char* why = ansilove_error(&ctx);
    error = std::string("libansilove: ") + (why ? why : "no picture");
    status = status ? status : -1;
  }
  ctx.buffer = nullptr;
  ctx.length = 0;
  ansilove_clean(&ctx);
  return status == 0;
}
