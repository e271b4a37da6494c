// Textures and atlas regions. A Texture keeps its pixels on the CPU so that it can exist
// without a GL context (headless runs measure sizes only) and be uploaded again after a
// context loss; the renderer uploads lazily on first use and after every change.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/image.h"
#include "engine/core/math.h"

namespace engine {

class Texture {
 public:
  // Takes a premultiplied picture (a straight-alpha one is premultiplied here).
  static std::shared_ptr<Texture> fromImage(PixelImage image);
  // A transparent texture of the given pixel size, e.g. a render target or glyph atlas.
  static std::shared_ptr<Texture> blank(int width, int height, bool renderTarget = false);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return image_.width; }
  int height() const { return image_.height; }
  bool isRenderTarget() const { return renderTarget_; }
  const PixelImage& pixels() const { return image_; }

  // Replaces a rectangle of pixels (premultiplied RGBA8, tightly packed, w * h * 4 bytes).
  void updateRegion(int x, int y, int w, int h, const uint8_t* rgba);
  // Bumped on every CPU-side change; the renderer re-uploads when it differs from its copy.
  uint64_t version() const { return version_; }
  // Changes only write where nothing has been sampled from yet (a glyph atlas filling its free
  // space), so quads queued before a change may be drawn with the new pixels.
  bool growsOnly = false;

  // GL side, used by the renderer only.
  unsigned glName = 0;        // 0 while not uploaded
  uint64_t uploadedVersion = 0;
  unsigned framebuffer = 0;   // render targets only
  uint64_t contextGeneration = 0;  // GL context the name belongs to
  std::string debugName;

  struct GlNames {
    unsigned texture, framebuffer;
    uint64_t contextGeneration;
    int64_t bytes;  // GPU memory of the texture
  };
  int64_t gpuBytes() const { return static_cast<int64_t>(width()) * height() * 4; }
  // Names of destroyed textures waiting to be deleted by the renderer (main thread only).
  static std::vector<GlNames>& pendingDeletes();

 private:
  Texture() = default;
  PixelImage image_;
  bool renderTarget_ = false;
  uint64_t version_ = 1;
};

using TexturePtr = std::shared_ptr<Texture>;

// A picture inside a texture: an atlas region, optionally trimmed.
// frame* follow the atlas convention: frameX/frameY are the (usually negative) position of
// the full untrimmed frame relative to the region; frameWidth/Height its full size.
struct TextureRegion {
  TexturePtr texture;
  Rect region;                 // in texture pixels
  float frameX = 0, frameY = 0;
  float frameWidth = 0, frameHeight = 0;  // 0 means untrimmed: region size

  float width() const { return frameWidth > 0 ? frameWidth : region.width; }
  float height() const { return frameHeight > 0 ? frameHeight : region.height; }
  // Where the region's pixels sit inside the full frame.
  Rect drawRect() const { return {-frameX, -frameY, region.width, region.height}; }
  bool valid() const { return texture != nullptr; }

  static TextureRegion whole(TexturePtr t) {
    TextureRegion r;
    r.region = {0, 0, static_cast<float>(t->width()), static_cast<float>(t->height())};
    r.texture = std::move(t);
    return r;
  }
};

}  // namespace engine
