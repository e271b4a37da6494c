/*
 * Keeps the open font faces, maps names to them and passes the chosen face to the layout code
 * together with the shared glyph cache. A face id is its index in the face list; faces are only
 * appended until destruction, so ids held in the name map and in cache keys stay valid. FreeType
 * starts when the first face is opened, and the fallback font is opened only when a default is
 * needed and none was loaded. A failure to start FreeType or open the fallback is remembered and
 * not tried again.
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/log.h"
#include "engine/text/font_face.h"
#include "engine/text/glyph_cache.h"
#include "engine/text/text.h"
#include "engine/text/text_layout.h"

namespace engine {

namespace {
constexpr int kMaxFaces = 256;  // face ids take 8 bits of the glyph cache key
}

struct FontLibrary::Impl {
  // The cache reads options.atlasSize, so options must stay declared before cache: members are
  // initialised in declaration order.
  explicit Impl(FontLibraryOptions o) : options(std::move(o)), cache(std::clamp(options.atlasSize, 16, 8192)) {}
  ~Impl() {
    faces.clear();  // faces belong to the FreeType library and go first
    if (ft) FT_Done_FreeType(ft);
  }

  FontLibraryOptions options;
  FT_Library ft = nullptr;
  bool ftFailed = false;
  std::vector<std::unique_ptr<text::FontFace>> faces;
  std::unordered_map<std::string, int> names;  // aliases and family names -> face id
  std::unordered_set<std::string> unknownNamesLogged;
  int defaultFace = -1;
  // Lets the first successful loadFont() replace the fallback as default, while later loads leave
  // the default alone.
  bool defaultIsFallback = false;
  bool fallbackTried = false;
  bool noFontLogged = false;
  // Filled instead of logging when the fallback face is rejected, so that layout() can report it
  // only if text really has no font.
  std::string fallbackError;
  text::GlyphCache cache;
  text::LayoutScratch scratch;

  bool ensureLibrary() {
    if (ft) return true;
    if (ftFailed) return false;
    if (FT_Error err = FT_Init_FreeType(&ft); err != 0) {
      ft = nullptr;
      ftFailed = true;
      logLine("text: FreeType does not start: error ", err);
      return false;
    }
    return true;
  }

  // Face id of an open face of path, opening it when new; -1 on failure.
  int open(const std::string& path, int faceIndex, std::string* error = nullptr) {
    // Paths are compared as plain strings, so two spellings of one file open two faces.
    for (size_t i = 0; i < faces.size(); ++i)
      if (faces[i]->path() == path && faces[i]->faceIndex() == faceIndex) return static_cast<int>(i);
    if (!ensureLibrary()) return -1;
    // Id 256 would be masked to 0 in the glyph key and share cached glyphs with face 0.
    if (faces.size() >= kMaxFaces) {
      logLine("text: font ", path, " not loaded: already ", kMaxFaces, " faces open");
      return -1;
    }
    auto face = text::FontFace::open(ft, path, faceIndex, error);
    if (!face) return -1;
    const int id = static_cast<int>(faces.size());
    // emplace keeps an existing entry, so an alias or an earlier face of the same family wins over
    // this one.
    if (std::string family = face->familyName(); !family.empty()) names.emplace(family, id);
    faces.push_back(std::move(face));
    return id;
  }

  int defaultId() {
    if (defaultFace < 0 && !fallbackTried && !options.fallbackFont.empty()) {
      // Set before the attempt, so a failing fallback is not opened again for each text.
      fallbackTried = true;
      defaultFace = open(options.fallbackFont, options.fallbackFaceIndex, &fallbackError);
      defaultIsFallback = defaultFace >= 0;
    }
    return defaultFace;
  }

  // Turns a format's font name into a face id. With one font loaded and no alias, "Verdana" is
  // logged once and then yields the default face; -1 comes back only when there is no default
  // either.
  int resolve(const std::string& name) {
    if (name.empty()) return defaultId();
    defaultId();  // registers the fallback face's family name
    if (auto it = names.find(name); it != names.end()) return it->second;
    if (unknownNamesLogged.find(name) == unknownNamesLogged.end()) {
      unknownNamesLogged.insert(name);
      logLine("text: no font is named '", name, "'; using the default face");
    }
    return defaultId();
  }
};

FontLibrary& FontLibrary::instance() {
  // Never destroyed: its atlas textures must not outlive the renderer's static bookkeeping
  // during exit.
  static FontLibrary* library = new FontLibrary();
  return *library;
}

FontLibrary::FontLibrary(FontLibraryOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

FontLibrary::~FontLibrary() = default;

bool FontLibrary::loadFont(const std::string& path, int faceIndex) {
  const int id = impl_->open(path, faceIndex);
  if (id < 0) return false;
  // A face already opened by alias() is found again by open() and can become the default here
  // without a second copy.
  if (impl_->defaultFace < 0 || impl_->defaultIsFallback) {
    impl_->defaultFace = id;
    impl_->defaultIsFallback = false;
  }
  impl_->noFontLogged = false;
  return true;
}

void FontLibrary::alias(const std::string& name, const std::string& path, int faceIndex) {
  const int id = impl_->open(path, faceIndex);
  if (id < 0) {
    // Drops any earlier meaning of the name, so that resolve() falls through to the default face.
    impl_->names.erase(name);
    logLine("text: font name '", name, "' keeps using the default face");
    return;
  }
  impl_->names[name] = id;
}

// May open the fallback font on the first call, although it is const.
bool FontLibrary::hasGlyph(char32_t c) const {
  const int id = impl_->defaultId();
  return id >= 0 && impl_->faces[id]->glyphIndex(c) != 0;
}

TextLayout FontLibrary::layout(std::string_view text, const TextFormat& fmt, float boxWidth, float boxHeight,
                               float rasterScale) {
  if (text.empty()) return {};
  // A bad size leaves nothing sensible to draw, whereas a bad scale below only costs sharpness, so
  // it is replaced by 1.
  if (!std::isfinite(fmt.size) || fmt.size <= 0) {
    logLine("text: font size ", fmt.size, " is not positive; text is not drawn");
    return {};
  }
  if (!std::isfinite(rasterScale) || rasterScale <= 0) {
    logLine("text: raster scale ", rasterScale, " is not positive; using 1");
    rasterScale = 1;
  }
  const int id = impl_->resolve(fmt.font);
  if (id < 0) {
    if (!impl_->noFontLogged) {
      impl_->noFontLogged = true;
      logLine("text: no font loaded",
              impl_->fallbackError.empty() ? std::string() : " and the fallback failed: " + impl_->fallbackError,
              "; text is not drawn");
    }
    return {};
  }
  // The id must belong to the face passed with it, because the cache tells faces apart by id
  // alone.
  return text::layoutText(text, fmt, boxWidth, boxHeight, rasterScale, *impl_->faces[id], id, impl_->cache,
                          impl_->scratch);
}

TexturePtr FontLibrary::atlas() const { return impl_->cache.page(); }

uint64_t FontLibrary::rasterisedGlyphs() const { return impl_->cache.rasterised(); }

int FontLibrary::atlasPages() const { return impl_->cache.pages(); }

}  // namespace engine
