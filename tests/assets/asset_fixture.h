// Test fixtures for the asset library: a temporary asset folder with small files written at
// test time (PNG, WAV, bundle triples), and helpers that tick a library until a load is over.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/asset_library.h"
#include "engine/render/renderer.h"
#include "engine/symbols/symbol_writer.h"

namespace engine::test {

namespace fs = std::filesystem;

inline PixelImage solidImage(int w, int h, uint32_t rgba) {
  PixelImage img;
  img.width = w;
  img.height = h;
  img.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < img.rgba.size(); i += 4) {
    img.rgba[i] = static_cast<uint8_t>(rgba >> 24);
    img.rgba[i + 1] = static_cast<uint8_t>(rgba >> 16);
    img.rgba[i + 2] = static_cast<uint8_t>(rgba >> 8);
    img.rgba[i + 3] = static_cast<uint8_t>(rgba);
  }
  return img;
}

inline std::vector<uint8_t> pngBytes(int w, int h, uint32_t rgba = 0xFF0000FF) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(encodePng(solidImage(w, h, rgba), &out));
  return out;
}

// 16-bit mono PCM at 22050 Hz, a quiet ramp.
inline std::vector<uint8_t> wavBytes(int frames) {
  auto put32 = [](std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
  };
  auto put16 = [](std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
  };
  std::vector<uint8_t> v;
  uint32_t dataBytes = static_cast<uint32_t>(frames) * 2;
  v.insert(v.end(), {'R', 'I', 'F', 'F'});
  put32(v, 36 + dataBytes);
  v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(v, 16);
  put16(v, 1);      // PCM
  put16(v, 1);      // mono
  put32(v, 22050);  // rate
  put32(v, 22050 * 2);
  put16(v, 2);
  put16(v, 16);
  v.insert(v.end(), {'d', 'a', 't', 'a'});
  put32(v, dataBytes);
  for (int i = 0; i < frames; ++i) put16(v, static_cast<uint16_t>((i % 64) * 16));
  return v;
}

// Symbol data of a small bundle: image <prefix>_img (pivot 1, 2), sprite <prefix>_spr showing
// it, and a three-frame clip <prefix>_clip.
inline SymbolData smallSymbols(const std::string& prefix) {
  SymbolData data;
  data.images[prefix + "_img"] = Point{1, 2};
  ChildPlacement child;
  child.symbol = prefix + "_img";
  child.kind = SymbolKind::Image;
  child.x = 3;
  data.sprites[prefix + "_spr"] = {child};
  ClipData clip;
  clip.pool.push_back({prefix + "_img", SymbolKind::Image, 1});
  FrameChild fc;
  fc.placement = child;
  clip.addFrame({fc}, 3);
  data.clips[prefix + "_clip"] = std::move(clip);
  return data;
}

class AssetFolder {
 public:
  AssetFolder() {
    std::string tmpl = (fs::temp_directory_path() / "tovu-assets-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
    EXPECT_FALSE(path_.empty()) << "mkdtemp failed";
  }
  ~AssetFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  AssetFolder(const AssetFolder&) = delete;
  AssetFolder& operator=(const AssetFolder&) = delete;

  const std::string& path() const { return path_; }

  void write(const std::string& rel, const std::vector<uint8_t>& bytes) const {
    fs::path full = fs::path(path_) / rel;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void writeText(const std::string& rel, const std::string& text) const {
    write(rel, std::vector<uint8_t>(text.begin(), text.end()));
  }

  // <name>/<name>.xml, .png (16 x 16, one 8 x 8 region <prefix>_img) and .bytes; returns the paths.
  std::vector<std::string> writeBundle(const std::string& name, const std::string& prefix) const {
    Atlas atlas;
    atlas.imagePath = name + ".png";
    AtlasRegion r;
    r.name = prefix + "_img";
    r.region = {0, 0, 8, 8};
    r.frameWidth = 8;
    r.frameHeight = 8;
    atlas.regions.push_back(r);
    std::string base = name + "/" + name;
    writeText(base + ".xml", writeAtlas(atlas));
    write(base + ".png", pngBytes(16, 16));
    write(base + ".bytes", writeSymbolData(smallSymbols(prefix)));
    return {base + ".xml", base + ".png", base + ".bytes"};
  }

 private:
  std::string path_;
};

// Progress reports with the thread each came on.
struct ProgressLog {
  std::vector<double> values;
  std::vector<std::thread::id> threads;
  ProgressFn fn() {
    return [this](double p) {
      values.push_back(p);
      threads.push_back(std::this_thread::get_id());
    };
  }
  bool done() const { return !values.empty() && values.back() == 1.0; }
};

// Ticks until done() holds; false after a generous limit (a hung load fails, never blocks).
inline bool tickUntil(AssetLibrary& lib, const std::function<bool()>& done) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    lib.update();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Loads whatever is queued and ticks until progress 1.
inline bool loadAll(AssetLibrary& lib, ProgressLog* log = nullptr) {
  ProgressLog local;
  ProgressLog* l = log ? log : &local;
  lib.loadQueue(l->fn());
  return tickUntil(lib, [&] { return l->done(); });
}

}  // namespace engine::test
