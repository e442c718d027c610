/*
 * Draws each built list at 1x and then 2x through the PNG writer, stopping at the first failure;
 * files then still holds the pictures finished before it.
 */
#include "render/site_picture.h"

#include "render/png_writer.h"

bool SitePicture(const ScreenGrid& grid, int scale, std::string& png, std::string& error) {
  return PngPicture(grid, BlinkMode::kBlink, CellWidth::kEight, scale, png, error);
}

bool SitePictures(std::span<const SiteListView> lists, std::vector<SiteFile>& files, std::string& error) {
  for (const SiteListView& list : lists) {
    // Data and grid are set together, so data alone decides whether grid may be dereferenced.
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
