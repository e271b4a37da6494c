// A box of text: font, size, colour, bold, italic, alignment and wrapping within the box.
//   auto t = std::make_shared<TextField>(200, 40, "得分", fmt);
//   t->setText("再来一次");
#pragma once
#include <string>

#include "engine/display/display_object.h"
#include "engine/text/text.h"

namespace engine {

class TextField : public DisplayObject {
 public:
  TextField(float width, float height, std::string text = {}, TextFormat format = {});

  const std::string& text() const { return text_; }
  void setText(std::string t);
  const TextFormat& format() const { return format_; }
  void setFormat(const TextFormat& f);
  void setFontSize(float size);
  void setColor(uint32_t rgb);
  uint32_t color() const { return format_.color; }
  float fontSize() const { return format_.size; }
  void setBoxSize(float w, float h);
  float boxWidth() const { return w_; }
  float boxHeight() const { return h_; }
  // Bounds of the laid-out lines in the field's own units.
  Rect textBounds();

  Rect localBounds() const override { return {0, 0, w_, h_}; }
  void render(const RenderState& state) override;

 private:
  const TextLayout& layout(float rasterScale);
  float w_, h_;
  std::string text_;
  TextFormat format_;
  TextLayout layout_;
  float layoutScale_ = -1;  // raster scale of layout_; -1 when stale
};

}  // namespace engine
