/*
 * Builds textures from CPU pixels. fromImage converts to premultiplied alpha, updateRegion patches
 * pixels and raises the version that makes the renderer upload again, and the destructor only
 * queues GL names in a static list for the renderer to delete.
 */
#include "engine/render/texture.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {
void premultiply(PixelImage& img) {
  if (img.premultiplied) return;
  for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
    unsigned a = img.rgba[i + 3];
    // Adding 127 rounds to nearest instead of down: 150 at alpha 200 gives (30000 + 127) / 255 =
    // 118, where plain division gives 117.
    for (int c = 0; c < 3; ++c) img.rgba[i + c] = static_cast<uint8_t>((img.rgba[i + c] * a + 127) / 255);
  }
  img.premultiplied = true;
}
}  // namespace

std::vector<Texture::GlNames>& Texture::pendingDeletes() {
  static std::vector<GlNames> list;
  return list;
}

Texture::~Texture() {
  // GL objects can only be deleted with the context current; the renderer drains this list.
  if (glName != 0 || framebuffer != 0)
    pendingDeletes().push_back({glName, framebuffer, contextGeneration, glName ? gpuBytes() : 0});
}

std::shared_ptr<Texture> Texture::fromImage(PixelImage image) {
  auto t = std::shared_ptr<Texture>(new Texture());
  premultiply(image);
  t->image_ = std::move(image);
  return t;
}

std::shared_ptr<Texture> Texture::blank(int width, int height, bool renderTarget) {
  auto t = std::shared_ptr<Texture>(new Texture());
  // Negative sizes become 0, so the size_t product below cannot turn into a huge allocation.
  t->image_.width = std::max(0, width);
  t->image_.height = std::max(0, height);
  t->renderTarget_ = renderTarget;
  // Render targets live on the GPU only; their CPU copy stays empty.
  if (!renderTarget) t->image_.rgba.assign(static_cast<size_t>(t->image_.width) * t->image_.height * 4, 0);
  return t;
}

void Texture::updateRegion(int x, int y, int w, int h, const uint8_t* rgba) {
  // A rectangle not wholly inside the texture is dropped, not clipped, and version_ stays
  // unchanged.
  if (renderTarget_ || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > width() || y + h > height()) return;
  for (int row = 0; row < h; ++row)
    std::memcpy(image_.row(y + row) + static_cast<size_t>(x) * 4, rgba + static_cast<size_t>(row) * w * 4,
                static_cast<size_t>(w) * 4);
  ++version_;
}

}  // namespace engine
