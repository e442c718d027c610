#include "render/site_picture.h"

#include <ansilove.h>


#include "render/ansi_writer.h"
#include "render/png_writer.h"

// LEAD: bridge until PngPicture takes a scale.  Then this whole body is
//   return PngPicture(grid, BlinkMode::kBlink, CellWidth::kEight, scale, png, error);
// and libansilove is no longer needed here.
bool SitePicture(const ScreenGrid& grid, int scale, std::string& png, std::string& error) {
  if (scale == 1) return PngPicture(grid, BlinkMode::kBlink, CellWidth::kEight, png, error);
  ScreenGrid drawn = grid;
  if (drawn.rows == 0) {
    drawn.rows = 1;
    drawn.cells.resize(kGridColumns);
  }
  std::string ansi = PositionedAnsiText(drawn);
  ansilove_ctx ctx;
  ansilove_options options;
  if (ansilove_init(&ctx, &options) != 0) {
    error = "libansilove cannot start";
    return false;
  }
  ctx.buffer = reinterpret_cast<std::uint8_t*>(ansi.data());
  ctx.length = ansi.size();
  ctx.maplen = 0;
  options.font = ANSILOVE_FONT_CP437;
  options.bits = 8;
  options.columns = kGridColumns;
  options.scale_factor = static_cast<std::uint8_t>(scale);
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

bool SitePictures(std::span<const SiteListView> lists, std::vector<SiteFile>& files, std::string& error) {
  // One after the other: libansilove is not safe to run on two threads
  // at once (its allocations collide).
  for (const SiteListView& list : lists) {
    if (!list.data) continue;
    for (int scale : {1, 2}) {
      SiteFile file{SiteListFile(list.kind, scale == 1 ? ".png" : "-2x.png"), ""};
      std::string why;
      if (!SitePicture(*list.grid, scale, file.bytes, why)) {
        error = "cannot draw " + file.name + ": " + why;
        return false;
      }
      files.push_back(std::move(file));
    }
  }
  return true;
}
