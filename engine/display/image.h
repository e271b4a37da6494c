// Leaf nodes that draw pictures: Image (a texture region), Quad (a solid rectangle) and
// NineSlice (a region whose corners keep their size while edges and centre stretch).
#pragma once
#include "engine/display/display_object.h"
#include "engine/render/texture.h"

namespace engine {

// Straight-alpha RGB colour 0xRRGGBB.
struct Tint {
  float r = 1, g = 1, b = 1;
  static Tint fromRGB(uint32_t rgb) {
    return {((rgb >> 16) & 0xFF) / 255.f, ((rgb >> 8) & 0xFF) / 255.f, (rgb & 0xFF) / 255.f};
  }
};

class Image : public DisplayObject {
 public:
  explicit Image(TextureRegion region);
  const TextureRegion& region() const { return region_; }
  void setRegion(TextureRegion r);
  void setColor(uint32_t rgb) { tint_ = Tint::fromRGB(rgb); dirty(); }
  Rect localBounds() const override { return {0, 0, region_.width(), region_.height()}; }
  void render(const RenderState& state) override;

 private:
  TextureRegion region_;
  Tint tint_;
};

class Quad : public DisplayObject {
 public:
  Quad(float width, float height, uint32_t rgb = 0xFFFFFF);
  void setSize(float w, float h) { w_ = w; h_ = h; dirty(); }
  void setColor(uint32_t rgb) { tint_ = Tint::fromRGB(rgb); dirty(); }
  Rect localBounds() const override { return {0, 0, w_, h_}; }
  void render(const RenderState& state) override;

 private:
  float w_, h_;
  Tint tint_;
};

class NineSlice : public DisplayObject {
 public:
  // grid: the centre rectangle in the picture's own (untrimmed) coordinates.
  NineSlice(TextureRegion region, Rect grid);
  // Size of the node itself; corners keep their size, edges and centre stretch.
  void setSize(float w, float h);
  float sliceWidth() const { return w_; }
  float sliceHeight() const { return h_; }
  Rect localBounds() const override { return {0, 0, w_, h_}; }
  void render(const RenderState& state) override;

 private:
  TextureRegion region_;
  Rect grid_;
  float w_, h_;
};

// Shared by leaves: issues one quad with the node's accumulated style.
void drawRegionQuad(const RenderState& state, const Texture* tex, const Rect& rect, const Rect& uv, const Tint& tint);

}  // namespace engine
