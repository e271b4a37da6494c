// PNG encodings the game's own encoder does not offer, to show what the row filter costs
// when decoding (bench only).
//   std::vector<uint8_t> png = encodePngUnfiltered(image);
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/image.h"

namespace bench {

// RGBA8 PNG with row filter "none" at zlib level 9. Pixels are written as stored (premultiplied):
// only decode time and size matter here.
std::vector<uint8_t> encodePngUnfiltered(const engine::PixelImage& image);

}  // namespace bench
