// tovu: starts the game in a window, or headless, or runs a play script.
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "TovuGame.h"
#include "demo/demo_scene.h"
#include "engine/core/log.h"
#include "engine/platform/app.h"
#include "engine/render/renderer.h"
#include "script/DemoHost.h"
#include "script/GameHost.h"
#include "script/ScriptMain.h"

#if defined(TOVU_SANITIZE)
// The same sanitizer settings as the test programs: play scripts run this binary under ctest.
extern "C" const char* __asan_default_options() { return "detect_leaks=1:abort_on_error=0"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
extern "C" const char* __lsan_default_suppressions() {
  // Leaks inside system libraries we do not own (GL drivers, SDL's back ends, fontconfig).
  return "leak:libGLX_mesa\nleak:libEGL_mesa\nleak:libgallium\nleak:swrast_dri\nleak:libLLVM\n"
         "leak:libSDL2\nleak:libdbus\nleak:libfontconfig\nleak:libasound\nleak:libglapi\n";
}
// Keep dynamically loaded drivers mapped, so leak reports inside them name their library.
extern "C" int dlclose(void*) { return 0; }
#endif

namespace {

void usage() {
  std::puts(
      "usage: tovu [options]\n"
      "  --demo              the engine demo scene instead of the game\n"
      "  --headless          no window (offscreen GL); runs --frames ticks and exits\n"
      "  --frames N          headless: ticks to run (default 600)\n"
      "  --size WxH          window or simulated device size in pixels (default 1280x720)\n"
      "  --fullscreen        start in full screen (F11 toggles)\n"
      "  --screenshot FILE   headless: save the last frame as PNG\n"
      "  --assets DIR        asset folder (default: assets/ next to the program, or $TOVU_ASSETS)\n"
      "  --store DIR         saved-state folder (default: the user's data folder, or $TOVU_STORE_DIR)\n"
      "  --services MODE     none (default) | sim: a local simulation of the native services,\n"
      "                      for trying the shop by hand (development aid)\n"
      "  --script FILE       runs a play script headless (see docs/play-scripts.md); exits 0\n"
      "                      when every expectation held, else prints FILE:LINE: reason\n"
      "  --screenshots DIR   script: where `screenshot` writes (default: next to the script)\n"
      "  --trace             script: each command on stderr as it starts\n"
      "  --monkey SEED       seeded random play headless (see docs/monkey.md); exits 1 and writes\n"
      "                      the shortened play script when something breaks\n"
      "  --minutes M         monkey: game minutes to play (default 2)\n"
      "  --record FILE       monkey: append each line to FILE before it runs\n"
      "  --failure FILE      monkey: where the shortened script goes (default monkey-SEED.play)");
}

}  // namespace

int main(int argc, char** argv) {
  engine::App::Options opts;
  TovuGame::Options game;
  long frames = 600;
  bool demoScene = false;
  std::string shot;
  script::ScriptLine play;
  std::optional<script::MonkeyOptions> monkey;
  double monkeyMinutes = 2;
  std::string monkeyRecord, monkeyFailure;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", what);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--demo") {
      demoScene = true;
    } else if (a == "--headless") {
      opts.mode = engine::App::Mode::Headless;
      game.lockstepLoading = true;  // ticks run faster than real time: loads keep step with them
    } else if (a == "--frames") {
      frames = std::strtol(value("--frames").c_str(), nullptr, 10);
    } else if (a == "--size") {
      int w = 0, h = 0;
      if (std::sscanf(value("--size").c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
        opts.width = w;
        opts.height = h;
      }
    } else if (a == "--screenshot") {
      shot = value("--screenshot");
    } else if (a == "--assets") {
      game.assetFolder = value("--assets");
    } else if (a == "--store") {
      game.storeFolder = value("--store");
    } else if (a == "--script") {
      play.script = value("--script");
    } else if (a == "--screenshots") {
      play.screenshotFolder = value("--screenshots");
    } else if (a == "--trace") {
      play.trace = true;
    } else if (a == "--monkey") {
      const std::string v = value("--monkey");
      char* end = nullptr;
      const unsigned long seed = std::strtoul(v.c_str(), &end, 10);
      if (v.empty() || *end || seed > 0xFFFFFFFFul) {
        std::fprintf(stderr, "--monkey takes a seed from 0 to 4294967295\n");
        return 2;
      }
      monkey.emplace().seed = static_cast<std::uint32_t>(seed);
    } else if (a == "--minutes") {
      const std::string v = value("--minutes");
      char* end = nullptr;
      monkeyMinutes = std::strtod(v.c_str(), &end);
      if (v.empty() || *end || !(monkeyMinutes > 0 && monkeyMinutes <= 24 * 60)) {
        std::fprintf(stderr, "--minutes takes a number of minutes above 0 (at most a day)\n");
        return 2;
      }
    } else if (a == "--record") {
      monkeyRecord = value("--record");
    } else if (a == "--failure") {
      monkeyFailure = value("--failure");
    } else if (a == "--services") {
      game.services = value("--services");
      if (game.services != "none" && game.services != "sim") {
        std::fprintf(stderr, "--services takes none or sim\n");
        return 2;
      }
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
  if (monkey) {
    monkey->minutes = monkeyMinutes;
    monkey->storeFolder = game.storeFolder;
    monkey->assetFolder = game.assetFolder;
    monkey->width = opts.width;
    monkey->height = opts.height;
    monkey->recordPath = monkeyRecord;
    script::GameHost host;
    return script::runMonkeyLine(host, *monkey, monkeyFailure);
  }
  if (!play.script.empty()) {
    play.storeFolder = game.storeFolder;
    play.assetFolder = game.assetFolder;
    play.width = opts.width;
    play.height = opts.height;
    if (demoScene) {
      script::DemoHost host;
      return script::runPlayScript(host, play);
    }
    script::GameHost host;
    return script::runPlayScript(host, play);
  }
  auto app = engine::App::create(opts);
  if (!app) {
    engine::logLine("tovu: no window could be opened; try --headless");
    return 1;
  }
  std::unique_ptr<TovuGame> tovu;
  if (demoScene) demo::build(*app);
  else tovu = std::make_unique<TovuGame>(*app, game);
  if (opts.mode == engine::App::Mode::Headless) {
    for (long i = 0; i < frames; ++i) {
      app->tick();
      app->render();
    }
    if (!shot.empty() && !engine::savePng(app->screenshot(), shot)) {
      engine::logLine("tovu: could not write ", shot);
      return 1;
    }
  } else {
    app->run();
  }
  tovu.reset();
  return 0;
}
