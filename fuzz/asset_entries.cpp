// Asset readers: atlas XML, symbol data built into nodes, PNG and sound decoding, path rules.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/asset_paths.h"
#include "engine/audio/decode.h"
#include "engine/display/clip.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/symbols/atlas.h"
#include "engine/symbols/bundle.h"
#include "engine/symbols/symbol_reader.h"
#include "engine/symbols/zlib.h"
#include "fuzz/entries.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;
using namespace engine;

template <class Map>
void addRegions(const Map& symbols, Atlas& atlas) {
  for (const auto& [name, value] : symbols) atlas.regions.push_back({name, {0, 0, 16, 16}, 0, 0, 16, 16, false});
}

// Builds every symbol of the data into nodes and shows a clip's frames and labels.
void buildAll(const SymbolData& data) {
  Atlas atlas;
  atlas.imagePath = "Fuzz.png";
  addRegions(data.images, atlas);
  addRegions(data.shapeImages, atlas);
  addRegions(data.nineSlices, atlas);
  auto bundle = Bundle::create("Fuzz", data, {{Texture::blank(16, 16), atlas}}, {}, 60);
  for (const auto& [name, v] : data.sprites) bundle->createSprite(name);
  for (const auto& [name, v] : data.buttons) bundle->createButton(name);
  for (const auto& [name, v] : data.nineSlices) bundle->createNineSlice(name);
  for (const auto& [name, v] : data.images) bundle->createImage(name);
  for (const auto& [name, v] : data.components) bundle->createByKind("comp", name);
  for (const auto& [name, v] : data.particles) bundle->createByKind("particle", name);
  auto playClip = [&](const std::string& name, const ClipData& clip) {
    std::shared_ptr<Clip> c = bundle->createClip(name);
    if (!c) return;
    for (int f = 0; f < std::min(c->totalFrames(), 128); ++f) c->gotoAndStop(f);
    for (const FrameLabel& l : clip.labels) {
      c->gotoAndPlay(l.name);
      for (int i = 0; i < 4; ++i) c->advanceFrame(1.0 / 60);
    }
  };
  for (const auto& [name, clip] : data.clips) playClip(name, clip);
  for (const auto& [name, clip] : data.clipsAlt) playClip(name, clip);
}

}  // namespace

int atlasXml(const uint8_t* data, size_t size) {
  Atlas atlas;
  std::string error;
  if (!parseAtlas(reinterpret_cast<const char*>(data), size, "Fuzz.xml", &atlas, &error)) return 0;
  for (const AtlasRegion& r : atlas.regions) atlas.find(r.name);
  const std::string written = writeAtlas(atlas);
  Atlas back;
  if (!parseAtlas(written.data(), written.size(), "Fuzz.xml", &back, &error))
    broken("atlas_xml", "a written atlas does not read back");
  return 0;
}

// The input is read as symbol data twice: as plain JSON, and deflated as the .bytes file the
// bundles ship; both readers must agree. Raw input that is itself a zlib stream is read too.
int symbolData(const uint8_t* data, size_t size) {
  SymbolData fromBytes;
  std::string error;
  if (parseSymbolData(data, size, "Fuzz", &fromBytes, &error)) buildAll(fromBytes);

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SymbolData plain;
  const bool plainOk = parseSymbolJson(text, "Fuzz", &plain, &error);
  const std::vector<uint8_t> packed = deflateZlib(data, size, 1);
  SymbolData unpacked;
  const bool packedOk = parseSymbolData(packed.data(), packed.size(), "Fuzz", &unpacked, &error);
  if (plainOk != packedOk || !(plain == unpacked)) broken("symbol_data", "compressed and plain readers disagree");
  if (plainOk) buildAll(plain);
  return 0;
}

int png(const uint8_t* data, size_t size) {
  PixelImage image;
  std::string error;
  if (!decodePng(data, size, &image, &error)) return 0;
  if (image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
    broken("png", "a decoded picture's buffer does not match its size");
  return 0;
}

namespace {

// SDL's allocations, watched: a sound file may not make SDL ask for much more than the file.
size_t sdlLargestRequest = 0;
void noteSdl(size_t n) { sdlLargestRequest = std::max(sdlLargestRequest, n); }

void watchSdlAllocations() {
  static const bool installed = [] {
    return SDL_SetMemoryFunctions([](size_t n) { return noteSdl(n), std::malloc(n); },
                                  [](size_t c, size_t n) { return noteSdl(c * n), std::calloc(c, n); },
                                  [](void* p, size_t n) { return noteSdl(n), std::realloc(p, n); },
                                  [](void* p) { std::free(p); }) == 0;
  }();
  (void)installed;
}

}  // namespace

int sound(const uint8_t* data, size_t size) {
  watchSdlAllocations();
  sdlLargestRequest = 0;
  std::string error;
  engine::decodeSound(data, size, "fuzz.snd", &error);
  // Compressed WAV forms decode to at most four times their size; SDL keeps small tables too.
  if (sdlLargestRequest > 8 * size + (size_t{1} << 20)) broken("sound", "SDL was asked for far more than the file holds");
  return 0;
}

namespace {

// An asset folder with a file, a subfolder, a symlink that leads out and one that loops.
const fs::path& pathsRoot() {
  static const fs::path root = [] {
    std::error_code ec;
    const fs::path r = scratchFolder("paths");
    fs::create_directories(r / "assets" / "icon", ec);
    std::ofstream(r / "assets" / "icon" / "7.png") << "x";
    std::ofstream(r / "secret.txt") << "x";
    fs::create_symlink("..", r / "assets" / "up", ec);
    fs::create_symlink("loop", r / "assets" / "loop", ec);
    fs::create_symlink(r / "secret.txt", r / "assets" / "icon" / "link.png", ec);
    return canonicalFolder((r / "assets").string());
  }();
  return root;
}

}  // namespace

int assetPaths(const uint8_t* data, size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  std::string why;
  assetBaseName(path);
  assetFileName(path);
  assetExtension(path);
  if (!isSafeRelativePath(path, &why)) return 0;
  fs::path full;
  if (!resolveInsideFolder(pathsRoot(), path, &full, &why)) return 0;
  const std::string root = pathsRoot().string() + "/";
  if (!(full.string() + "/").starts_with(root)) broken("asset_paths", "a path resolved outside the asset folder");
  return 0;
}

}  // namespace fuzz
