// Generated bundles for the load benchmark: an atlas of flat shapes with outlines (what drawn
// game art compresses like) and symbol data with images, sprites, buttons and long clips.
//   BenchBundle b = makeBenchBundle({.atlasSide = 2048, .images = 240, ...});
//   writeBenchBundle(b, folder, "Level");   // Level/Level.xml, .png, .bytes
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/image.h"
#include "engine/symbols/atlas.h"
#include "engine/symbols/symbol_data.h"

namespace bench {

struct BundleShape {
  int atlasSide = 256;
  int images = 10;
  int sprites = 4;
  int childrenPerSprite = 5;
  int buttons = 2;
  int clips = 1;
  int framesPerClip = 20;
  int instancesPerClip = 4;
};

struct BenchBundle {
  engine::PixelImage atlasPicture;
  engine::Atlas atlas;
  engine::SymbolData symbols;
};

BenchBundle makeBenchBundle(const BundleShape& shape, const std::string& name);

struct WrittenSizes {
  size_t png = 0, xml = 0, bytes = 0, json = 0;
};
// Writes <folder>/<name>/<name>.xml, .png and .bytes (zlib level zlibLevel).
WrittenSizes writeBenchBundle(const BenchBundle& b, const std::string& folder, const std::string& name,
                              int zlibLevel = 9);

}  // namespace bench
