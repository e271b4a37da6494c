// tovu: starts the game in a window, or headless for scripts.
#include <cstdio>
#include <cstring>
#include <string>

#include "demo/demo_scene.h"
#include "engine/core/log.h"
#include "engine/platform/app.h"

namespace {

void usage() {
  std::puts(
      "usage: tovu [--demo] [--headless] [--frames N] [--size WxH] [--fullscreen]\n"
      "  --demo        the engine demo scene\n"
      "  --headless    no window (offscreen GL); with --frames N, runs N ticks and exits\n"
      "  --size WxH    window or simulated device size in pixels (default 1280x720)\n"
      "  --screenshot FILE  headless: save the last frame as PNG");
}

}  // namespace

int main(int argc, char** argv) {
  engine::App::Options opts;
  long frames = -1;
  std::string shot;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--demo") {
      // The demo is the only scene until the game's screens land.
    } else if (a == "--headless") {
      opts.mode = engine::App::Mode::Headless;
    } else if (a == "--frames" && i + 1 < argc) {
      frames = std::strtol(argv[++i], nullptr, 10);
    } else if (a == "--size" && i + 1 < argc) {
      int w = 0, h = 0;
      if (std::sscanf(argv[++i], "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
        opts.width = w;
        opts.height = h;
      }
    } else if (a == "--screenshot" && i + 1 < argc) {
      shot = argv[++i];
    } else if (a == "--fullscreen") {
      opts.fullscreen = true;
    } else if (a == "--help" || a == "-h") {
      usage();
      return 0;
    } else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      usage();
      return 2;
    }
  }
  auto app = engine::App::create(opts);
  if (!app) {
    engine::logLine("tovu: no window could be opened; try --headless");
    return 1;
  }
  demo::build(*app);
  if (opts.mode == engine::App::Mode::Headless) {
    for (long i = 0; i < (frames < 0 ? 60 : frames); ++i) {
      app->tick();
      app->render();
    }
    if (!shot.empty() && !engine::savePng(app->screenshot(), shot)) {
      engine::logLine("tovu: could not write ", shot);
      return 1;
    }
    return 0;
  }
  app->run();
  return 0;
}
