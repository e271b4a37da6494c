// Text, CPU side: fonts, a glyph atlas filled on demand, and layout of UTF-8 strings into
// textured quads that the renderer draws with the text colour as tint.
// Usage:
//   auto& fonts = engine::FontLibrary::instance();
//   fonts.loadFont("assets/fonts/game.ttf");          // optional: else the system CJK font
//   fonts.alias("Verdana", "assets/fonts/game.ttf");   // names the game's text formats use
//   engine::TextFormat fmt;
//   fmt.size = 20;
//   engine::TextLayout t = fonts.layout("Level 3 第三关", fmt, 200, 40, pixelsPerUnit);
//   for (const auto& q : t.quads) renderer.drawQuad(t.atlas.get(), m, q.rect, q.uv, tint);
// Main thread only.
//
// Atlas pages: glyphs are cached per (face, character, pixel size, bold, italic) on one atlas
// page (1024 x 1024 by default). When a layout needs glyphs that no longer fit, the library
// starts a fresh page, forgets the cache and rasterises that layout's glyphs again, so every
// layout draws from a single page. Layouts made before keep their old page alive through
// their `atlas` pointer and stay drawable; laying them out again moves them to the new page.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace engine {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct TextFormat {
  std::string font = "Verdana";  // a name given to alias() or a loaded face's family; "" or unknown: the default
  float size = 12;               // em size in logical units
  uint32_t color = 0x000000;     // 0xRRGGBB; not used by layout, the caller tints the quads with it
  bool bold = false, italic = false;
  HAlign hAlign = HAlign::Center;
  VAlign vAlign = VAlign::Center;
  bool wordWrap = true;          // wraps at the box width; a box width <= 0 never wraps
  float leading = 0;             // extra units between lines
};

struct GlyphQuad {
  Rect rect;  // in the text box's local logical units
  Rect uv;    // in atlas pixels
};

struct TextLine {
  size_t begin = 0, end = 0;  // byte range of the line in the UTF-8 text, trailing spaces left out
  Rect bounds;                // advance width x line height, in box units
};

struct TextLayout {
  std::vector<GlyphQuad> quads;  // all sample `atlas`
  TexturePtr atlas;              // null when there is nothing to draw
  Rect textBounds;               // union of the line boxes
  int lines = 0;
  std::vector<TextLine> lineInfo;  // one per line
  int missingGlyphs = 0;         // characters the face lacks; drawn as its .notdef box
};

inline constexpr const char* kSystemFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

struct FontLibraryOptions {
  std::string fallbackFont = kSystemFontPath;  // the default face while none was loaded; "" for none
  int fallbackFaceIndex = 0;
  int atlasSize = 1024;                        // atlas page width and height in pixels
};

class FontLibrary {
 public:
  // The game's shared library, with the default options.
  static FontLibrary& instance();

  explicit FontLibrary(FontLibraryOptions options = {});
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // Opens a face of a font file; the first one loaded becomes the default face.
  // False (and a log line naming the file) when it cannot be used.
  bool loadFont(const std::string& path, int faceIndex = 0);
  // Makes `name` (as in TextFormat::font) refer to a face of a font file, e.g. "Verdana".
  // When the file cannot be opened the name keeps using the default face.
  void alias(const std::string& name, const std::string& path, int faceIndex = 0);
  // Whether the default face has a glyph for `c`; lets a build check find missing characters.
  bool hasGlyph(char32_t c) const;

  // Lays out UTF-8 `text` in a box of boxWidth x boxHeight logical units. rasterScale is device
  // pixels per logical unit: glyphs are rasterised at size * rasterScale pixels so that text
  // stays sharp on big screens, while the quads stay in logical units. Lines that overflow
  // the box are laid out anyway (the caller may clip). Invalid UTF-8 shows as U+FFFD.
  TextLayout layout(std::string_view text, const TextFormat& fmt, float boxWidth, float boxHeight,
                    float rasterScale = 1);

  // The atlas page new glyphs go to (null before the first glyph).
  TexturePtr atlas() const;
  // Glyphs rasterised so far, and atlas pages started; for tests and diagnostics.
  uint64_t rasterisedGlyphs() const;
  int atlasPages() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
