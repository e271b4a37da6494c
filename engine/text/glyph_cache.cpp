#include "engine/text/glyph_cache.h"

#include <string>

namespace engine::text {

namespace {
// Fields: code point (21 bits), bold and italic (2), face (8), size in 1/64 px (up to 33).
uint64_t glyphKey(int faceId, char32_t c, long size26_6, bool bold, bool italic) {
  return static_cast<uint64_t>(c & 0x1FFFFF) | (static_cast<uint64_t>(bold) << 21) |
         (static_cast<uint64_t>(italic) << 22) | (static_cast<uint64_t>(faceId & 0xFF) << 23) |
         (static_cast<uint64_t>(size26_6) << 31);
}
}  // namespace

GlyphCache::GlyphCache(int pageSize) : packer_(pageSize, pageSize), pageSize_(pageSize) {}

void GlyphCache::newPage() {
  glyphs_.clear();
  packer_.reset();
  page_ = Texture::blank(pageSize_, pageSize_);
  ++pages_;
  page_->debugName = "glyph atlas " + std::to_string(pages_);
  page_->growsOnly = true;  // glyphs only go into free space
}

CachedGlyph GlyphCache::get(FontFace& face, int faceId, char32_t c, long size26_6, bool bold, bool italic,
                            bool& full) {
  full = false;
  const uint64_t key = glyphKey(faceId, c, size26_6, bold, italic);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;

  CachedGlyph g;
  g.index = face.glyphIndex(c);
  g.missing = g.index == 0;
  RasterGlyph r;
  // A glyph that fails to render is cached blank so that its log line is not repeated.
  if (face.rasterise(g.index, size26_6, bold, italic, r, pixels_)) {
    ++rasterised_;
    g.advance = r.advance;
    g.left = r.left;
    g.top = r.top;
    if (r.width > 0 && r.height > 0) {
      if (!page_) newPage();
      int x = 0, y = 0;
      if (!packer_.insert(r.width, r.height, x, y)) {
        full = true;
        return g;
      }
      page_->updateRegion(x, y, r.width, r.height, pixels_.data());
      g.uv = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(r.width),
              static_cast<float>(r.height)};
    }
  }
  glyphs_.emplace(key, g);
  return g;
}

}  // namespace engine::text
