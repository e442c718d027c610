// The site's pictures of a list: the bulletin at 1x (8x16 cells, 640
// pixels wide) and at 2x for high-density screens, every pixel doubled.
#pragma once

#include <string>

#include "render/screen_grid.h"

bool SitePicture(const ScreenGrid& grid, int scale, std::string& png, std::string& error);
