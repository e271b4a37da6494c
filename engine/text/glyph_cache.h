// Rasterised glyphs of every face and size, packed into the current atlas page. Internal to
// the text module; the page policy is described in text.h.
//   bool full = false;
//   CachedGlyph g = cache.get(face, faceId, U'A', 12 * 64, false, false, full);
//   if (full) cache.newPage();   // and lay out again
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"
#include "engine/text/font_face.h"
#include "engine/text/shelf_packer.h"

namespace engine::text {

struct CachedGlyph {
  Rect uv;                // atlas pixels; empty for blank glyphs and glyphs that found no room
  int left = 0, top = 0;  // bitmap corner from the pen, in pixels (top is up from the baseline)
  float advance = 0;      // pixels
  unsigned index = 0;     // glyph index in the face, for kerning
  bool missing = false;   // the face lacks the character; the .notdef glyph stands in
};

class GlyphCache {
 public:
  explicit GlyphCache(int pageSize);

  // The glyph for `c`, rasterised on a miss. Sets `full` when its bitmap found no room on the
  // current page: the glyph then comes back without uv and is not cached.
  CachedGlyph get(FontFace& face, int faceId, char32_t c, long size26_6, bool bold, bool italic, bool& full);
  // Starts a fresh page and forgets every cached glyph.
  void newPage();

  const TexturePtr& page() const { return page_; }
  uint64_t rasterised() const { return rasterised_; }
  int pages() const { return pages_; }

 private:
  std::unordered_map<uint64_t, CachedGlyph> glyphs_;
  ShelfPacker packer_;
  TexturePtr page_;
  std::vector<uint8_t> pixels_;  // reused for every rasterised bitmap
  int pageSize_;
  int pages_ = 0;
  uint64_t rasterised_ = 0;
};

}  // namespace engine::text
