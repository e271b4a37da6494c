/*
 * Builds a synthetic atlas picture, its region table and matching symbol data in memory, then
 * writes them out as files. makeBenchBundle draws shapes while it packs them, and the names of the
 * shapes that found room feed the sprites, buttons and clips. One random generator runs through
 * all of this, so the order of calls is part of the result: an added or moved draw changes the
 * content after it. writeBenchBundle only reads the finished bundle.
 */
#include "bench_bundle.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/render/renderer.h"
#include "engine/symbols/symbol_writer.h"
#include "engine/symbols/zlib.h"

namespace bench {
namespace {

// A small fixed-seed generator so every run measures the same content.
struct Rng {
  // Must start nonzero: shifts and xors of 0 give 0 again.
  uint32_t s;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  // Both ends are included: range(50, 150) takes next() modulo 101 and adds 50.
  int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
};

// x and y must lie inside the picture. A channel of 200 at alpha 128 is stored as 100.
void put(engine::PixelImage& img, int x, int y, uint32_t rgb, uint8_t a) {
  uint8_t* p = img.row(y) + x * 4;
  // Premultiplied, as the texture pipeline keeps it.
  p[0] = static_cast<uint8_t>(((rgb >> 16) & 0xFF) * a / 255);
  p[1] = static_cast<uint8_t>(((rgb >> 8) & 0xFF) * a / 255);
  p[2] = static_cast<uint8_t>((rgb & 0xFF) * a / 255);
  p[3] = a;
}

// A flat ellipse or rounded box with a darker outline and a soft one-pixel edge.
void drawShape(engine::PixelImage& img, int x0, int y0, int w, int h, uint32_t rgb, bool round) {
  // Halves each channel; the mask clears the bits shifted in from the neighbouring channel.
  // 0x204060 gives 0x102030.
  uint32_t outline = (rgb >> 1) & 0x7F7F7F;
  float cx = w / 2.f, cy = h / 2.f, radius = std::min(w, h) * 0.25f;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float d;  // signed distance to the edge in pixels, negative inside
      float px = x + 0.5f - cx, py = y + 0.5f - cy;
      if (round) {
        // k is 1 on the ellipse itself. Scaling by the shorter half axis is exact for a circle and
        // approximate otherwise.
        float k = std::sqrt(px * px / (cx * cx) + py * py / (cy * cy));
        d = (k - 1) * std::min(cx, cy);
      } else {
        // Distance from an inner box that is smaller by radius on each side. For a 40 x 40 box
        // radius is 10, and px = 19.5, py = 0.5 gives qx = 9.5 and d = -0.5.
        float qx = std::max(std::abs(px) - (cx - radius), 0.f), qy = std::max(std::abs(py) - (cy - radius), 0.f);
        d = std::sqrt(qx * qx + qy * qy) - radius;
      }
      if (d > 0.5f) continue;
      // Coverage falls from 255 at d = -0.5 to 0 at d = 0.5; on the edge itself it is 127.
      uint8_t a = d < -0.5f ? 255 : static_cast<uint8_t>((0.5f - d) * 255);
      put(img, x0 + x, y0 + y, d > -3 ? outline : rgb, a);
    }
  }
}

// Takes four to six numbers from rng, depending on whether scale and skew are chosen.
engine::ChildPlacement placement(const std::string& symbol, engine::SymbolKind kind, Rng& rng) {
  engine::ChildPlacement c;
  c.symbol = symbol;
  c.kind = kind;
  c.x = static_cast<float>(rng.range(-200, 200));
  c.y = static_cast<float>(rng.range(-200, 200));
  if (rng.next() % 3 == 0) c.scaleX = c.scaleY = rng.range(50, 150) / 100.f;
  if (rng.next() % 5 == 0) c.skewX = c.skewY = static_cast<float>(rng.range(-180, 180));
  return c;
}

}  // namespace

BenchBundle makeBenchBundle(const BundleShape& shape, const std::string& name) {
  BenchBundle b;
  Rng rng{0x2545F491u};
  auto& img = b.atlasPicture;
  img.width = img.height = shape.atlasSide;
  // Starts fully transparent; drawShape skips outside pixels and relies on this.
  img.rgba.assign(static_cast<size_t>(img.width) * img.height * 4, 0);
  b.atlas.imagePath = name + ".png";

  // Shelf packing of shapes of assorted sizes until the images are placed or the atlas is full.
  int maxSide = std::max(16, shape.atlasSide / 14);
  // Starting at 1 and stepping by size + 1 keeps a transparent pixel between shapes: a width of 30
  // at x = 1 puts the next shape at 32. shelf is the tallest height in the current row.
  int x = 1, y = 1, shelf = 0;
  std::vector<std::string> images;
  for (int i = 0; i < shape.images; ++i) {
    // A 2048 atlas gives sides of 36 to 146, a 256 atlas 4 to 18.
    int w = rng.range(maxSide / 4, maxSide), h = rng.range(maxSide / 4, maxSide);
    if (x + w + 1 > img.width) {
      x = 1;
      y += shelf + 1;
      shelf = 0;
    }
    // Ends the packing for good, so fewer than shape.images may be placed.
    if (y + h + 1 > img.height) break;
    std::string n = "img_" + std::to_string(i);
    drawShape(img, x, y, w, h, 0x204060u + rng.next() % 0xC0C0C0u, i % 2 == 0);
    engine::AtlasRegion r;
    r.name = n;
    r.region = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
    r.frameWidth = static_cast<float>(w);
    r.frameHeight = static_cast<float>(h);
    b.atlas.regions.push_back(r);
    b.symbols.images[n] = engine::Point{w / 2.f, h / 2.f};
    images.push_back(n);
    x += w + 1;
    shelf = std::max(shelf, h);
  }
  // Needs at least one placed image, as the list size is the divisor.
  auto anyImage = [&] { return images[rng.next() % images.size()]; };

  for (int s = 0; s < shape.sprites; ++s) {
    std::vector<engine::ChildPlacement> children;
    for (int c = 0; c < shape.childrenPerSprite; ++c)
      children.push_back(placement(anyImage(), engine::SymbolKind::Image, rng));
    b.symbols.sprites["spr_" + std::to_string(s)] = std::move(children);
  }
  for (int s = 0; s < shape.buttons; ++s) {
    b.symbols.buttons["btn_" + std::to_string(s)] = {placement(anyImage(), engine::SymbolKind::Image, rng),
                                                     placement(anyImage(), engine::SymbolKind::Image, rng)};
  }
  for (int c = 0; c < shape.clips; ++c) {
    engine::ClipData clip;
    std::map<std::string, engine::ChildPlacement> start;  // pool in symbol name order
    for (int i = 0; i < shape.instancesPerClip; ++i) {
      std::string sym = images[(static_cast<size_t>(c) * shape.instancesPerClip + i) % images.size()];
      // With fewer images than instances a name repeats: emplace keeps the first placement, but
      // the numbers for the second are still drawn.
      start.emplace(sym, placement(sym, engine::SymbolKind::Image, rng));
    }
    for (const auto& [sym, p] : start) clip.pool.push_back({sym, engine::SymbolKind::Image, 1});
    // Every frame differs (the instances drift and fade), as in hand-animated clips.
    for (int f = 0; f < shape.framesPerClip; ++f) {
      engine::FrameList frame;
      for (const auto& [sym, p] : start) {
        engine::FrameChild fc;
        fc.placement = p;
        fc.placement.x += f * 1.5f;
        // Sways between -20 and 20 in steps of 0.1: frame 10 adds 16.8.
        fc.placement.y += std::round(std::sin(f * 0.1f) * 200) / 10;
        fc.placement.alpha = std::round(50 + 50 * std::cos(f * 0.05f)) / 100;
        frame.push_back(fc);
      }
      clip.addFrame(std::move(frame));
    }
    clip.labels.push_back({"start", 0});
    clip.labels.push_back({"middle", shape.framesPerClip / 2});
    b.symbols.clips["mc_" + std::to_string(c)] = std::move(clip);
  }
  return b;
}

WrittenSizes writeBenchBundle(const BenchBundle& b, const std::string& folder, const std::string& name,
                              int zlibLevel) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(folder) / name;
  fs::create_directories(dir);
  auto save = [&](const std::string& file, const void* data, size_t n) {
    std::ofstream out(dir / file, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
  };
  WrittenSizes sizes;
  std::string xml = engine::writeAtlas(b.atlas);
  save(name + ".xml", xml.data(), xml.size());
  sizes.xml = xml.size();
  std::vector<uint8_t> png;
  engine::encodePng(b.atlasPicture, &png);
  save(name + ".png", png.data(), png.size());
  sizes.png = png.size();
  std::string json = engine::writeSymbolJson(b.symbols);
  // The plain JSON is not saved, only its size is reported; the .bytes file holds it deflated.
  sizes.json = json.size();
  auto bytes = engine::deflateZlib(reinterpret_cast<const uint8_t*>(json.data()), json.size(), zlibLevel);
  save(name + ".bytes", bytes.data(), bytes.size());
  sizes.bytes = bytes.size();
  return sizes;
}

}  // namespace bench
