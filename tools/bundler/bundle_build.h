// Builds a bundle from its description: draws every picture, packs the atlas, bakes clips and
// fills the symbol data; then writes <Bundle>.xml, .png, .bytes, loose pictures and a depfile.
//   BuiltBundle b; Diag diag;
//   if (buildBundle(description, &b, &diag)) writeBundle(b, {"out/Hero"}, &diag);
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/core/image.h"
#include "engine/symbols/atlas.h"
#include "engine/symbols/symbol_data.h"
#include "tools/bundler/description.h"

namespace bundler {

struct BuiltBundle {
  std::string name;
  engine::SymbolData data;
  engine::Atlas atlas;
  engine::PixelImage atlasPicture;
  std::map<std::string, engine::PixelImage> loose;  // untrimmed, by symbol name
  std::vector<std::string> sources;                 // every file the bundle was made from
};

bool buildBundle(const Description& d, BuiltBundle* out, Diag* diag);

struct WriteOptions {
  std::string outDir;
  std::string looseDir;  // empty: <outDir>/big_images
  std::string depfile;   // empty: none
};

// The three files in outDir (each written whole, then renamed into place).
bool writeBundle(const BuiltBundle& b, const WriteOptions& options, Diag* diag);

// The encoded files, as writeBundle stores them.
std::string atlasXmlText(const BuiltBundle& b);
std::vector<uint8_t> atlasPng(const BuiltBundle& b);
std::vector<uint8_t> symbolBytes(const BuiltBundle& b);

// Make-style dependency line: every output depends on every source.
std::string depfileText(const std::vector<std::string>& outputs, const std::vector<std::string>& sources);

}  // namespace bundler
