/*
 * Lays out text lazily and draws it as tinted quads from an atlas. Setters that affect the layout
 * mark it stale by setting layoutScale_ to -1, and layout() rebuilds it when render or textBounds
 * next asks.
 */
#include "engine/display/text_field.h"

#include <cmath>

#include "engine/display/image.h"
#include "engine/display/stage.h"

namespace engine {

TextField::TextField(float width, float height, std::string text, TextFormat format)
    : w_(width), h_(height), text_(std::move(text)), format_(std::move(format)) {}

void TextField::setText(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  layoutScale_ = -1;
  dirty();
}

void TextField::setFormat(const TextFormat& f) {
  format_ = f;
  layoutScale_ = -1;
  dirty();
}

void TextField::setFontSize(float size) {
  format_.size = size;
  layoutScale_ = -1;
  dirty();
}

void TextField::setColor(uint32_t rgb) {
  format_.color = rgb;  // a tint only: no new layout
  dirty();
}

void TextField::setBoxSize(float w, float h) {
  w_ = w;
  h_ = h;
  layoutScale_ = -1;
  dirty();
}

const TextLayout& TextField::layout(float rasterScale) {
  // One layout is cached, for one scale. The stale mark -1 cannot match a scale from render, which
  // is at least 0.25.
  if (layoutScale_ != rasterScale) {
    layout_ = FontLibrary::instance().layout(text_, format_, w_, h_, rasterScale);
    layoutScale_ = rasterScale;
  }
  return layout_;
}

Rect TextField::textBounds() {
  Stage* s = stage();
  // Reuses the scale of the current layout, so measuring between frames does not force a rebuild
  // that render would then have to undo.
  float scale = layoutScale_ > 0 ? layoutScale_ : (s ? s->rasterScale() : 1.f);
  return layout(scale).textBounds;
}

void TextField::render(const RenderState& state) {
  if (text_.empty()) return;
  // Rasterise at the on-screen size: raster scale times the node's own scale on screen.
  float sx = std::sqrt(state.matrix.a * state.matrix.a + state.matrix.b * state.matrix.b);
  float sy = std::sqrt(state.matrix.c * state.matrix.c + state.matrix.d * state.matrix.d);
  float scale = state.rasterScale * std::max(sx, sy);
  // Snap to steps so that a tweened scale does not re-rasterise every frame.
  scale = std::max(0.25f, std::round(scale * 4) / 4);
  const TextLayout& l = layout(scale);
  if (!l.atlas) return;
  Tint tint = Tint::fromRGB(format_.color);
  for (const auto& q : l.quads) drawRegionQuad(state, l.atlas.get(), q.rect, q.uv, tint);
}

}  // namespace engine
