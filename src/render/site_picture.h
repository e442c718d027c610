// The site's pictures of a list: the bulletin at 1x (8x16 cells, 640
// pixels wide) and at 2x for high-density screens, every pixel doubled.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "render/screen_grid.h"
#include "render/site_folder.h"
#include "render/site_pages.h"

bool SitePicture(const ScreenGrid& grid, int scale, std::string& png, std::string& error);

// Both pictures of every list that is built ("callers.png",
// "callers-2x.png", ...).
// False with the reason, the picture named, when one cannot be drawn.
bool SitePictures(std::span<const SiteListView> lists, std::vector<SiteFile>& files, std::string& error);
