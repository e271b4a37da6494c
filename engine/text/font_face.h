// One FreeType face of a font file: metrics in em fractions, kerning, and rasterising glyphs
// as white premultiplied RGBA (rgb = alpha = coverage). Internal to the text module.
//   auto face = FontFace::open(library, "/path/font.ttc", 0);   // null and a log line on failure
//   RasterGlyph g;
//   if (face->rasterise(face->glyphIndex(U'A'), 12 * 64, false, false, g, rgba)) ...
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::text {

struct RasterGlyph {
  int width = 0, height = 0;  // bitmap size in pixels; 0 for blank glyphs such as spaces
  int left = 0, top = 0;      // bitmap corner relative to the pen: right, and up from the baseline
  float advance = 0;          // pen advance in pixels, unhinted so that layout scales linearly
};

class FontFace {
 public:
  // Null on failure, with the reason logged, or stored in *error instead when given.
  static std::unique_ptr<FontFace> open(FT_Library library, const std::string& path, int faceIndex,
                                        std::string* error = nullptr);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const std::string& path() const { return path_; }
  int faceIndex() const { return faceIndex_; }
  std::string familyName() const;

  // 0 (the face's .notdef) when the face lacks the character.
  unsigned glyphIndex(char32_t c) const;
  // Kerning between two glyphs in em fractions; 0 when the face has no kerning table.
  float kerning(unsigned left, unsigned right) const;
  float ascender() const { return ascender_; }      // em fractions, up from the baseline
  float descender() const { return descender_; }    // em fractions, negative below the baseline
  float lineHeight() const { return lineHeight_; }  // ascender - descender + line gap

  // Renders glyph `index` at size26_6 (em size in 1/64 pixels) into `rgba` (width * height * 4
  // bytes). Bold thickens the outline, italic shears it; false (and a log line) on failure.
  bool rasterise(unsigned index, long size26_6, bool bold, bool italic, RasterGlyph& out,
                 std::vector<uint8_t>& rgba);

 private:
  FontFace() = default;
  FT_Face face_ = nullptr;
  std::string path_;
  int faceIndex_ = 0;
  long currentSize_ = 0;
  bool hasKerning_ = false;
  float ascender_ = 0, descender_ = 0, lineHeight_ = 0;
};

}  // namespace engine::text
