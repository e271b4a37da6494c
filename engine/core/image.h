// A CPU-side picture: tightly packed RGBA8, premultiplied alpha unless said otherwise.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, row-major, top row first
  bool premultiplied = true;

  bool empty() const { return width <= 0 || height <= 0; }
  uint8_t* row(int y) { return rgba.data() + static_cast<size_t>(y) * width * 4; }
  const uint8_t* row(int y) const { return rgba.data() + static_cast<size_t>(y) * width * 4; }
};

}  // namespace engine
