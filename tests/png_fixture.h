// PNG pictures read back with libpng for the picture tests.  Header-only:
// tests/support goes into the unit tests too, which do not link libpng.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/pc_colours.h"

// A picture as rows of RGB pixels.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  Rgb At(int x, int y) const {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

inline bool DecodePng(const std::string& bytes, Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return false;
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  bool ok = png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return ok;
}

// The pixels of two, a picture twice the size of one, that are not one's
// pixel at half their place: 0 when two is one with every pixel doubled.
inline int PixelsNotDoubled(const Image& one, const Image& two) {
  int differing = 0;
  for (int y = 0; y < two.height; ++y)
    for (int x = 0; x < two.width; ++x) differing += !(two.At(x, y) == one.At(x / 2, y / 2));
  return differing;
}
