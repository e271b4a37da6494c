// SVG pictures to premultiplied RGBA through librsvg and cairo, and transparent-border trimming.
//   engine::PixelImage img; std::string err;
//   if (!rasterizeSvg(text, "art/hero/head.svg", 2.f, &img, &err)) fail(err);
//   TrimBox box = findTrim(img);   // the part with any coverage
#pragma once
#include <string>

#include "engine/core/image.h"

namespace bundler {

// Largest picture side the bundler draws.
inline constexpr int kMaxPictureSide = 8192;

// The picture is the SVG's size (width/height, else its viewBox) times scale, rounded up.
// baseFile (may be empty) is where relative references inside the SVG start.
bool rasterizeSvg(const std::string& svg, const std::string& baseFile, float scale, engine::PixelImage* out,
                  std::string* error);

struct TrimBox {
  int x = 0, y = 0, width = 0, height = 0;
};

// Bounds of the pixels with alpha above 0; a fully transparent picture keeps one pixel at 0, 0.
TrimBox findTrim(const engine::PixelImage& img);
engine::PixelImage crop(const engine::PixelImage& img, const TrimBox& box);

// cairo's native-endian premultiplied ARGB32 rows to premultiplied RGBA bytes.
void argbToRgba(const unsigned char* data, int stride, int width, int height, engine::PixelImage* out);

}  // namespace bundler
