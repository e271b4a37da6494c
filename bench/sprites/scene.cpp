/*
 * Builds the atlas and the sprites for the benchmark and moves the sprites one step per call.
 * Region numbers run row by row through the 4 x 4 grid; makeAtlas and regionRect must keep the
 * same mapping, since a sprite carries only the number. Placement depends only on count and seed,
 * and update uses no clock or randomness, so two copies of one sprite vector stay equal after the
 * same number of updates.
 */
#include "scene.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace bench {

engine::PixelImage makeAtlas() {
  engine::PixelImage img;
  img.width = img.height = kAtlasSize;
  img.rgba.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize * 4, 0);
  for (int region = 0; region < 16; ++region) {
    const int cx = (region % 4) * kCell, cy = (region / 4) * kCell;
    const float r = 0.3f + 0.7f * ((region * 5) % 16) / 15.0f, g = 0.3f + 0.7f * ((region * 11) % 16) / 15.0f,
                b = 0.3f + 0.7f * ((region * 3) % 16) / 15.0f;
    for (int y = 0; y < kCell; ++y) {
      for (int x = 0; x < kCell; ++x) {
        const float dx = x + 0.5f - kCell / 2.0f, dy = y + 0.5f - kCell / 2.0f;
        const float d = std::sqrt(dx * dx + dy * dy) / (kCell / 2.0f);
        // Distance d is 0 at the cell's centre and 1 at 64 pixels, so alpha stays 1 up to 56
        // pixels and fades to 0 over the last 8. The corners, where d exceeds 1, clamp to 0.
        const float a = std::clamp((1.0f - d) * 8.0f, 0.0f, 1.0f);
        uint8_t* p = img.row(cy + y) + static_cast<size_t>(cx + x) * 4;
        p[0] = static_cast<uint8_t>(r * a * 255 + 0.5f);
        p[1] = static_cast<uint8_t>(g * a * 255 + 0.5f);
        p[2] = static_cast<uint8_t>(b * a * 255 + 0.5f);
        p[3] = static_cast<uint8_t>(a * 255 + 0.5f);
      }
    }
  }
  return img;
}

engine::Rect regionRect(int region) {
  return {static_cast<float>((region % 4) * kCell), static_cast<float>((region / 4) * kCell), kCell, kCell};
}

std::vector<Sprite> makeSprites(int count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<Sprite> sprites(static_cast<size_t>(count));
  for (Sprite& s : sprites) {
    s.x = unit(rng) * kStageWidth;
    s.y = unit(rng) * kStageHeight;
    s.vx = (unit(rng) - 0.5f) * 6;
    s.vy = (unit(rng) - 0.5f) * 6;
    s.rotation = unit(rng) * 6.2831853f;
    s.spin = (unit(rng) - 0.5f) * 0.2f;
    s.alpha = 0.3f + 0.7f * unit(rng);
    s.region = static_cast<int>(rng() % 16);
  }
  return sprites;
}

void update(std::vector<Sprite>& sprites) {
  for (Sprite& s : sprites) {
    s.x += s.vx;
    s.y += s.vy;
    // The position is not clamped: from 1279 with speed 2 a sprite reaches 1281, and the flipped
    // speed takes it back to 1279 on the next frame.
    if (s.x < 0 || s.x > kStageWidth) s.vx = -s.vx;
    if (s.y < 0 || s.y > kStageHeight) s.vy = -s.vy;
    s.rotation += s.spin;
  }
}

}  // namespace bench
