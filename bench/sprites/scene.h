// The benchmark scene: N moving, spinning, half-transparent sprites from one 512x512 atlas of
// 16 regions, updated the same way for every renderer under test.
#pragma once
#include <cstddef>  // engine/core/image.h uses size_t without including it
#include <cstdint>
#include <vector>

#include "engine/core/image.h"
#include "engine/core/math.h"

namespace bench {

constexpr int kStageWidth = 1280, kStageHeight = 720;
constexpr float kSpriteSize = 32;
constexpr int kAtlasSize = 512, kCell = 128;

struct Sprite {
  float x, y, vx, vy;
  float rotation, spin;  // radians, radians per frame
  float alpha;
  int region;            // 0..15
};

// Premultiplied atlas: 4 x 4 cells, each a soft-edged disc in its own colour.
engine::PixelImage makeAtlas();
engine::Rect regionRect(int region);

std::vector<Sprite> makeSprites(int count, uint32_t seed);
void update(std::vector<Sprite>& sprites);

}  // namespace bench
