// Load time of bundles through the asset library: each step on its own, then the whole load
// (worker thread + main-thread ticks), then the GL upload of the atlas. Prints figures only.
//   bench_assets [runs]
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_bundle.h"
#include "png_variants.h"
#include "engine/assets/asset_library.h"
#include "engine/core/log.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/symbols/symbol_reader.h"
#include "engine/symbols/zlib.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The steady clock never jumps back, so a change of system time cannot spoil a figure.
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Takes a copy, so sorting leaves the caller's samples in run order. An even count gives the upper
// of the two middle values: 1, 2, 3, 4 gives 3. No samples give 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string cpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown";
}

// Milliseconds, with one sample per run in each list.
struct Steps {
  std::vector<double> read, inflate, parse, png, texture, atlas, bundle;
};

// Runs the load steps one after another on the calling thread, each fed by the results of earlier
// ones. The clock is restarted for every step, so declaring the results counts towards the step
// that fills them, while freeing them at the end of the run counts towards none.
void timeSteps(const fs::path& dir, const std::string& name, int runs) {
  Steps s;
  for (int r = 0; r < runs; ++r) {
    auto t = Clock::now();
    auto xml = readFile(dir / (name + ".xml"));
    auto png = readFile(dir / (name + ".png"));
    auto bytes = readFile(dir / (name + ".bytes"));
    s.read.push_back(msSince(t));

    t = Clock::now();
    std::vector<uint8_t> json;
    std::string err;
    engine::inflateZlib(bytes.data(), bytes.size(), &json, &err);
    s.inflate.push_back(msSince(t));

    t = Clock::now();
    engine::SymbolData data;
    // The view points into json without copying it, so json has to stay alive during the parse.
    engine::parseSymbolJson(std::string_view(reinterpret_cast<const char*>(json.data()), json.size()), name,
                            &data, &err);
    s.parse.push_back(msSince(t));

    t = Clock::now();
    engine::PixelImage img;
    engine::decodePng(png.data(), png.size(), &img, &err);
    s.png.push_back(msSince(t));

    t = Clock::now();
    engine::Atlas atlas;
    engine::parseAtlas(reinterpret_cast<const char*>(xml.data()), xml.size(), name + ".xml", &atlas, &err);
    s.atlas.push_back(msSince(t));

    t = Clock::now();
    // img is handed over by move, which keeps a copy of the pixels by the caller out of the
    // figure.
    auto tex = engine::Texture::fromImage(std::move(img));
    s.texture.push_back(msSince(t));

    t = Clock::now();
    auto b = engine::Bundle::create(name, std::move(data), {{tex, std::move(atlas)}}, {}, 60);
    s.bundle.push_back(msSince(t));
  }
  std::printf("  steps (median of %d, one thread):\n", runs);
  std::printf("    read files        %7.2f ms\n", median(s.read));
  std::printf("    inflate .bytes    %7.2f ms\n", median(s.inflate));
  std::printf("    parse JSON        %7.2f ms\n", median(s.parse));
  std::printf("    decode PNG        %7.2f ms\n", median(s.png));
  std::printf("    parse atlas XML   %7.2f ms\n", median(s.atlas));
  std::printf("    Texture::fromImage%7.2f ms\n", median(s.texture));
  std::printf("    Bundle::create    %7.2f ms\n", median(s.bundle));
  // A sum of medians, which may come from different runs, so it need not equal the time of any
  // single run.
  double sum = median(s.read) + median(s.inflate) + median(s.parse) + median(s.png) + median(s.atlas) +
               median(s.texture) + median(s.bundle);
  std::printf("    sum               %7.2f ms\n", sum);
}

// Milliseconds. upload stays at -1 when there is no renderer or no bundle, and runCase leaves such
// values out.
struct LoadFigures {
  double total = 0, longestTick = 0, upload = -1;
};

// The whole load as the game does it: queue, then tick until progress 1.
LoadFigures timeLibraryLoad(const std::string& folder, const std::string& name, engine::Renderer* renderer) {
  LoadFigures f;
  engine::AssetLibrary lib(folder);
  // Relative to the library's folder and the same layout that writeBenchBundle produces.
  std::string base = name + "/" + name;
  lib.enqueueBundle(name, {base + ".xml", base + ".png", base + ".bytes"});
  bool done = false;
  // The clock starts after the library is built and the bundle queued, so total covers only the
  // loading itself.
  auto t = Clock::now();
  // The loop below ends only on a progress of exactly 1.0. done is a plain bool, so the callback
  // has to run on this thread.
  lib.loadQueue([&](double p) { done = p == 1.0; });
  while (!done) {
    auto tick = Clock::now();
    lib.update();
    // The longest single update() is the longest time the main thread was held up, which the total
    // alone would hide.
    f.longestTick = std::max(f.longestTick, msSince(tick));
    // Gives the worker thread a chance to run when cores are scarce.
    std::this_thread::yield();
  }
  f.total = msSince(t);
  auto bundle = lib.getBundle(name);
  if (renderer && bundle) {
    auto tex = bundle->textures().at(0);
    auto u = Clock::now();
    // The whole atlas is squeezed into 64 x 64 pixels, so filling pixels adds little to the upload
    // time.
    renderer->beginFrame(64, 64, 64, 64, 0x000000FF);
    renderer->drawQuad(tex.get(), engine::Matrix{}, {0, 0, 64, 64},
                       {0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())}, {});
    renderer->endFrame();
    renderer->readPixels(0, 0, 1, 1);  // waits for the upload and draw to finish
    f.upload = msSince(u);
  }
  return f;
}

// Where the time of the two big steps goes: the PNG row filter, and the JSON reader's DOM.
void timeAlternatives(const bench::BenchBundle& b, const fs::path& dir, const std::string& name, int runs) {
  // Encoding, reading and inflating happen once, ahead of the loop, and stay out of the timings.
  auto unfiltered = bench::encodePngUnfiltered(b.atlasPicture);
  auto filtered = readFile(dir / (name + ".png"));
  auto bytes = readFile(dir / (name + ".bytes"));
  std::vector<uint8_t> json;
  std::string err;
  engine::inflateZlib(bytes.data(), bytes.size(), &json, &err);
  std::vector<double> decodeNone, dom, premultiplied;
  for (int r = 0; r < runs; ++r) {
    engine::PixelImage img;
    auto t = Clock::now();
    engine::decodePng(unfiltered.data(), unfiltered.size(), &img, &err);
    decodeNone.push_back(msSince(t));
    t = Clock::now();
    // The last argument turns exceptions off: bad JSON gives a discarded value instead of a throw.
    auto doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    dom.push_back(msSince(t));
    // What the premultiply pass of decodePng alone costs on this picture.
    t = Clock::now();
    // Works in place on the picture just decoded. The resulting colours are not used; only the
    // time for this many pixels counts.
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
      unsigned a = img.rgba[i + 3];
      // Adding 127 rounds to nearest: 201 at alpha 128 gives 101, where plain division would give
      // 100.
      for (int c = 0; c < 3; ++c) img.rgba[i + c] = static_cast<uint8_t>((img.rgba[i + c] * a + 127) / 255);
    }
    premultiplied.push_back(msSince(t));
  }
  std::printf("  where the cost is:\n");
  std::printf("    PNG as written now (adaptive row filters) %4zu KB, see decode PNG above\n", filtered.size() / 1024);
  std::printf("    same pixels, row filter none              %4zu KB, decode %.2f ms\n", unfiltered.size() / 1024,
              median(decodeNone));
  std::printf("    premultiply pass inside decodePng         %.2f ms\n", median(premultiplied));
  std::printf("    JSON DOM parse alone (nlohmann)           %.2f ms of parse JSON above\n", median(dom));
}

// The files must be written before anything is timed, since the timing functions read them back
// from disk. name serves as folder, file and bundle name alike, so it has to be the same in every
// call here.
void runCase(const char* label, const bench::BundleShape& shape, const std::string& folder,
             const std::string& name, int runs, engine::Renderer* renderer) {
  bench::BenchBundle b = bench::makeBenchBundle(shape, name);
  auto sizes = bench::writeBenchBundle(b, folder, name);
  const auto& d = b.symbols;
  std::printf("\n%s: atlas %dx%d, %zu regions; %zu images, %zu sprites, %zu buttons, %zu clips x %d frames\n",
              label, shape.atlasSide, shape.atlasSide, b.atlas.regions.size(), d.images.size(), d.sprites.size(),
              d.buttons.size(), d.clips.size(), shape.framesPerClip);
  std::printf("  files: png %zu KB, xml %zu KB, bytes %zu KB (JSON %zu KB)\n", sizes.png / 1024, sizes.xml / 1024,
              sizes.bytes / 1024, sizes.json / 1024);
  timeSteps(fs::path(folder) / name, name, runs);
  // Of the two shapes in main, only the 2048 atlas gets this far; the default one is 256.
  if (shape.atlasSide >= 1024) timeAlternatives(b, fs::path(folder) / name, name, runs);
  std::vector<double> totals, ticks, uploads;
  for (int r = 0; r < runs; ++r) {
    LoadFigures f = timeLibraryLoad(folder, name, renderer);
    totals.push_back(f.total);
    ticks.push_back(f.longestTick);
    // Without GL the list stays empty and the upload line is not printed.
    if (f.upload >= 0) uploads.push_back(f.upload);
  }
  std::printf("  library load (median of %d): %.2f ms wall, longest update() on the main thread %.2f ms\n",
              runs, median(totals), median(ticks));
  if (!uploads.empty()) std::printf("  GL upload + first draw of the atlas: %.2f ms\n", median(uploads));
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and is raised to 1. The default is odd, so the median is
  // a true middle value.
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  // The final 0 keeps a value already set in the environment. This has to come before the GL
  // context is created.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::printf("bench_assets: %u hardware threads, CPU %s\n", std::thread::hardware_concurrency(),
              cpuModel().c_str());

  std::string tmpl = (fs::temp_directory_path() / "tovu-bench-assets-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so from here on tmpl is the real folder name.
  if (!mkdtemp(tmpl.data())) {
    std::fprintf(stderr, "cannot make a temporary folder\n");
    return 1;
  }
  // Declared before the renderer and so destroyed after it: the context outlives the renderer.
  auto gl = engine::GLContext::createOffscreen(64, 64);
  engine::Renderer renderer;
  bool haveGl = gl && renderer.init();
  if (!haveGl) std::printf("(no GL context: upload not measured)\n");

  bench::BundleShape small;
  runCase("small bundle", small, tmpl, "Small", runs, haveGl ? &renderer : nullptr);

  // 24 clips of 200 frames make 4800 frames, with up to 6 children each, or 28800 placements in
  // the JSON.
  bench::BundleShape level;
  level.atlasSide = 2048;
  level.images = 240;
  level.sprites = 60;
  level.childrenPerSprite = 6;
  level.buttons = 20;
  level.clips = 24;
  level.framesPerClip = 200;
  level.instancesPerClip = 6;
  runCase("level-sized bundle", level, tmpl, "Level", runs, haveGl ? &renderer : nullptr);

  std::error_code ec;
  // With an error code passed in, a failed cleanup does not throw and the figures still count.
  fs::remove_all(tmpl, ec);
  return 0;
}
