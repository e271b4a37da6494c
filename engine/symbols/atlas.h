// Texture atlas description of a bundle (<Bundle>.xml): named regions of one atlas picture.
//   Atlas atlas; std::string err;
//   if (!parseAtlas(xml.data(), xml.size(), "Hero.xml", &atlas, &err)) logLine(err);
//   const AtlasRegion* r = atlas.find("hero_idle");
//   std::string text = writeAtlas(atlas);   // what parseAtlas reads back
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/symbols/bundle_files.h"

namespace engine {

struct AtlasRegion {
  std::string name;
  Rect region;  // pixels of the atlas picture
  // Trimmed regions: the full frame, its position relative to the region (usually negative)
  // and size. Untrimmed regions: 0, 0 and the region's own size.
  float frameX = 0, frameY = 0, frameWidth = 0, frameHeight = 0;
  bool trimmed = false;
  bool operator==(const AtlasRegion&) const = default;
};

struct Atlas {
  std::string imagePath;  // a plain file name next to the XML
  std::vector<AtlasRegion> regions;
  const AtlasRegion* find(std::string_view name) const;
  bool operator==(const Atlas&) const = default;
};

// False, with "<fileName>: reason" in *error, for broken XML, a missing TextureAtlas element or
// an imagePath that is missing or not a plain file name. Regions with missing or bad numbers,
// negative sizes or a repeated name are skipped with a log line.
bool parseAtlas(const char* xml, size_t n, const std::string& fileName, Atlas* out,
                std::string* error);

// Frame attributes are written for trimmed regions only.
std::string writeAtlas(const Atlas& atlas);

}  // namespace engine
