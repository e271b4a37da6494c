// Line breaking and glyph placement for one face; FontLibrary::layout resolves the face and
// calls this. Internal to the text module.
//   text::LayoutScratch scratch;   // kept between calls so that layout does not allocate
//   TextLayout t = text::layoutText("hi", fmt, 100, 20, 1, face, faceId, cache, scratch);
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/text/font_face.h"
#include "engine/text/glyph_cache.h"
#include "engine/text/text.h"

namespace engine::text {

struct LayoutChar {
  char32_t c;
  uint32_t offset;  // first byte in the text
  uint32_t bytes;
};

struct LayoutItem {
  char32_t c;
  uint32_t offset, bytes;  // where the character sits in the text
  CachedGlyph glyph;
  float kern;  // pixels, against the previous item when both are on one line
};

struct LayoutLine {
  size_t begin, end;  // items; trailing spaces are left out
  float width;        // pixels
};

struct LayoutScratch {
  std::vector<LayoutChar> chars;
  std::vector<LayoutItem> items;
  std::vector<LayoutLine> lines;
};

// Glyph sizes are capped so that one glyph always fits a page; bigger text is scaled up quads.
inline constexpr float kMaxRasterPixels = 256;

TextLayout layoutText(std::string_view text, const TextFormat& fmt, float boxWidth, float boxHeight,
                      float rasterScale, FontFace& face, int faceId, GlyphCache& cache, LayoutScratch& scratch);

}  // namespace engine::text
