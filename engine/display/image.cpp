/*
 * Draws the leaf nodes by reducing each to textured or plain rectangles. The render methods work
 * out where a rectangle goes and which texels it shows, then pass it to drawRegionQuad(), which
 * copies the accumulated state into a style and issues the quad. A region without a texture draws
 * nothing, though its node still reports bounds.
 */
#include "engine/display/image.h"

#include <algorithm>

namespace engine {

void drawRegionQuad(const RenderState& s, const Texture* tex, const Rect& rect, const Rect& uv, const Tint& tint) {
  if (!s.renderer || rect.empty()) return;
  QuadStyle st;
  st.r = tint.r;
  st.g = tint.g;
  st.b = tint.b;
  st.alpha = s.alpha;
  st.offsetR = s.offsetR;
  st.offsetG = s.offsetG;
  st.offsetB = s.offsetB;
  st.blend = s.blend == BlendMode::Auto ? BlendMode::Normal : s.blend;
  s.renderer->drawQuad(tex, s.matrix, rect, uv, st);
}

Image::Image(TextureRegion region) : region_(std::move(region)) {}

void Image::setRegion(TextureRegion r) {
  region_ = std::move(r);
  dirty();
}

void Image::render(const RenderState& s) {
  if (!region_.texture) return;
  drawRegionQuad(s, region_.texture.get(), region_.drawRect(), region_.region, tint_);
}

Quad::Quad(float width, float height, uint32_t rgb) : w_(width), h_(height), tint_(Tint::fromRGB(rgb)) {}

void Quad::render(const RenderState& s) { drawRegionQuad(s, nullptr, {0, 0, w_, h_}, {0, 0, 1, 1}, tint_); }

// The size starts as the picture's own. It is read from region_, not the moved-from parameter,
// which relies on region_ being declared before w_ and h_.
NineSlice::NineSlice(TextureRegion region, Rect grid)
    : region_(std::move(region)), grid_(grid), w_(region_.width()), h_(region_.height()) {}

void NineSlice::setSize(float w, float h) {
  w_ = std::max(0.f, w);
  h_ = std::max(0.f, h);
  dirty();
}

void NineSlice::render(const RenderState& s) {
  if (!region_.texture) return;
  // Picture columns/rows in frame coordinates, and where they go in the node.
  float fw = region_.width(), fh = region_.height();
  float sx[4] = {0, grid_.x, grid_.right(), fw};
  float sy[4] = {0, grid_.y, grid_.bottom(), fh};
  float left = grid_.x, right = fw - grid_.right(), top = grid_.y, bottom = fh - grid_.bottom();
  // When the node is smaller than its corners, corners shrink proportionally.
  float kx = (left + right) > w_ && (left + right) > 0 ? w_ / (left + right) : 1.f;
  float ky = (top + bottom) > h_ && (top + bottom) > 0 ? h_ / (top + bottom) : 1.f;
  // A 30-wide picture with a grid from 10 to 20 gives 0, 10, 90, 100 on a 100-wide node. At width
  // 10, kx is 0.5 and the result is 0, 5, 5, 10, so the middle column vanishes.
  float dx[4] = {0, left * kx, w_ - right * kx, w_};
  float dy[4] = {0, top * ky, h_ - bottom * ky, h_};
  Rect draw = region_.drawRect();  // where the trimmed pixels lie in the frame
  Tint white;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      // Clip the frame cell to the trimmed pixels.
      float cx0 = std::max(sx[col], draw.x), cx1 = std::min(sx[col + 1], draw.right());
      float cy0 = std::max(sy[row], draw.y), cy1 = std::min(sy[row + 1], draw.bottom());
      if (cx1 <= cx0 || cy1 <= cy0) continue;
      float cellW = sx[col + 1] - sx[col], cellH = sy[row + 1] - sy[row];
      if (cellW <= 0 || cellH <= 0) continue;
      // Linear within the cell: in that 100-wide case, frame x 15 in the middle column maps to 10
      // + 0.5 * 80 = 50.
      auto mapX = [&](float v) { return dx[col] + (v - sx[col]) / cellW * (dx[col + 1] - dx[col]); };
      auto mapY = [&](float v) { return dy[row] + (v - sy[row]) / cellH * (dy[row + 1] - dy[row]); };
      Rect dst{mapX(cx0), mapY(cy0), mapX(cx1) - mapX(cx0), mapY(cy1) - mapY(cy0)};
      // The region covers just the trimmed pixels, so the trim offset is subtracted: region x 64,
      // draw.x 2 and cx0 10 give 72. One frame unit counts as one texel.
      Rect uv{region_.region.x + (cx0 - draw.x), region_.region.y + (cy0 - draw.y), cx1 - cx0, cy1 - cy0};
      drawRegionQuad(s, region_.texture.get(), dst, uv, white);
    }
}

}  // namespace engine
