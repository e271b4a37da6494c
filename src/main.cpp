// tovu: starts the game in a window, or headless, or runs a play script.
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Startup.h"
#include "TovuGame.h"
#include "demo/demo_scene.h"
#include "engine/core/log.h"
#include "engine/platform/app.h"
#include "engine/platform/display_check.h"
#include "engine/render/renderer.h"
#include "engine/storage/store_lock.h"
#include "script/DemoHost.h"
#include "script/GameHost.h"
#include "script/ScriptMain.h"

// TOVU_VERSION comes from the project version in CMakeLists.txt (cmake/install.cmake).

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

// Separate exit codes let a calling script tell a mistyped command line from a machine or folder
// that cannot run the game.
constexpr int kBadOptions = 2;
constexpr int kCannotStart = 1;
// This limit also keeps each side well inside an int, which the casts in parseSize() rely on.
constexpr int kMaxSide = 16384;

void usage() {
  std::puts(
      "usage: tovu [options]\n"
      "  --demo              the engine demo scene instead of the game\n"
      "  --headless          no window (offscreen GL); runs --frames ticks and exits\n"
      "  --frames N          headless: ticks to run (default 600)\n"
      "  --size WxH          window or simulated device size in pixels (default 1280x720)\n"
      "  --fullscreen        start in full screen (F11 toggles)\n"
      "  --screenshot FILE   headless: save the last frame as PNG\n"
      "  --assets DIR        asset folder (default: $TOVU_ASSETS, else assets/ next to the\n"
      "                      program, else ../share/tovu beside the program's folder)\n"
      "  --store DIR         saved-state folder (default: $TOVU_STORE_DIR, else\n"
      "                      $XDG_DATA_HOME/tovu, else ~/.local/share/tovu)\n"
      "  --services MODE     none (default) | sim: a local simulation of the native services,\n"
      "                      for trying the shop by hand (development aid; it keeps its own\n"
      "                      saved state in services-sim/ inside the saved-state folder)\n"
      "  --script FILE       runs a play script headless (see docs/play-scripts.md); exits 0\n"
      "                      when every expectation held, else prints FILE:LINE: reason\n"
      "  --screenshots DIR   script: where `screenshot` writes (default: next to the script)\n"
      "  --trace             script: each command on stderr as it starts\n"
      "  --monkey SEED       seeded random play headless (see docs/monkey.md); exits 1 and writes\n"
      "                      the shortened play script when something breaks\n"
      "  --minutes M         monkey: game minutes to play (default 2)\n"
      "  --record FILE       monkey: append each line to FILE before it runs\n"
      "  --failure FILE      monkey: where the shortened script goes (default monkey-SEED.play)\n"
      "  --version           prints the version\n"
      "  --help              this list");
}

// One line on stderr, for failures that stop the program before the game starts.
int stop(int code, const std::string& message) {
  std::fprintf(stderr, "tovu: %s\n", message.c_str());
  return code;
}

// Returns the exit code as well as printing, so a branch of the parser can report and leave in one
// statement.
int badOption(const std::string& message) {
  stop(kBadOptions, message);
  std::fputs("Try 'tovu --help' for the options.\n", stderr);
  return kBadOptions;
}

// The whole text as a decimal number within [lo, hi].
bool parseNumber(const std::string& text, long lo, long hi, long* out) {
  // Ten digits are enough for the largest limit used here, 2147483647. Longer text is refused
  // before strtol sees it, even if it is only padded with zeros.
  if (text.empty() || text.size() > 10) return false;
  // strtol would accept leading blanks, a sign or trailing text, so anything but digits is refused
  // first.
  for (char c : text)
    if (c < '0' || c > '9') return false;
  long v = std::strtol(text.c_str(), nullptr, 10);
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool parseSize(const std::string& text, int* w, int* h) {
  // Splits at the first x: "1280x720" gives 1280 and 720, while "1280x720x2" leaves "720x2", which
  // parseNumber() refuses. Both outputs are written only after both halves have passed.
  size_t x = text.find('x');
  long a = 0, b = 0;
  if (x == std::string::npos || !parseNumber(text.substr(0, x), 1, kMaxSide, &a) ||
      !parseNumber(text.substr(x + 1), 1, kMaxSide, &b))
    return false;
  *w = static_cast<int>(a);
  *h = static_cast<int>(b);
  return true;
}

// What the command line asked for, gathered before any of it is acted on. main() copies the shared
// values into the script or monkey options afterwards, so the order of the options does not
// matter.
struct Launch {
  engine::App::Options app;
  TovuGame::Options game;
  long frames = 600;
  bool demoScene = false;
  std::string shot;
  script::ScriptLine play;
  // Being set is what marks a monkey run; the seed cannot serve for that, because 0 is a valid
  // seed.
  std::optional<script::MonkeyOptions> monkey;
  double monkeyMinutes = 2;
  std::string monkeyRecord, monkeyFailure;
};

// Fills `l` from the command line. Returns -1 to go on, else the exit code.
int parseOptions(int argc, char** argv, Launch& l) {
  // Options take effect from left to right, so a repeated one overrides its earlier value. --help
  // and --version end the parsing where they stand, which means a bad option before them is still
  // reported.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string v;
    // Takes the next argument as the value and moves `i` past it, so the loop does not read it as
    // an option. An empty argument counts as missing, but one that starts with dashes is accepted
    // as a value. The message is printed here, so callers only return the code.
    auto needs = [&](const char* what) {
      if (i + 1 < argc && argv[i + 1][0]) {
        v = argv[++i];
        return true;
      }
      badOption(std::string(what) + " needs a value");
      return false;
    };
    if (a == "--demo") {
      l.demoScene = true;
    } else if (a == "--headless") {
      l.app.mode = engine::App::Mode::Headless;
      l.game.lockstepLoading = true;  // ticks run faster than real time: loads keep step with them
    } else if (a == "--frames") {
      if (!needs("--frames")) return kBadOptions;
      if (!parseNumber(v, 0, 100000000, &l.frames))
        return badOption("--frames takes a whole number of ticks, such as 600 (not '" + v + "')");
    } else if (a == "--size") {
      if (!needs("--size")) return kBadOptions;
      if (!parseSize(v, &l.app.width, &l.app.height))
        return badOption("--size takes WIDTHxHEIGHT in pixels from 1 to " + std::to_string(kMaxSide) +
                         ", such as 1280x720 (not '" + v + "')");
    } else if (a == "--screenshot") {
      if (!needs("--screenshot")) return kBadOptions;
      l.shot = v;
    } else if (a == "--assets") {
      if (!needs("--assets")) return kBadOptions;
      l.game.assetFolder = v;
    } else if (a == "--store") {
      if (!needs("--store")) return kBadOptions;
      l.game.storeFolder = v;
    } else if (a == "--script") {
      if (!needs("--script")) return kBadOptions;
      l.play.script = v;
    } else if (a == "--screenshots") {
      if (!needs("--screenshots")) return kBadOptions;
      l.play.screenshotFolder = v;
    } else if (a == "--trace") {
      l.play.trace = true;
    } else if (a == "--monkey") {
      long seed = 0;
      if (!needs("--monkey")) return kBadOptions;
      if (!parseNumber(v, 0, 2147483647, &seed))
        return badOption("--monkey takes a seed, a whole number from 0 to 2147483647 (not '" + v + "')");
      // A second --monkey starts again from default options. The minutes, record and failure
      // values are kept in Launch instead, so they survive this and may come before --monkey.
      l.monkey.emplace().seed = static_cast<std::uint32_t>(seed);
    } else if (a == "--minutes") {
      long minutes = 0;
      if (!needs("--minutes")) return kBadOptions;
      if (!parseNumber(v, 1, 24 * 60, &minutes))
        return badOption("--minutes takes whole game minutes from 1 to 1440 (not '" + v + "')");
      l.monkeyMinutes = static_cast<double>(minutes);
    } else if (a == "--record") {
      if (!needs("--record")) return kBadOptions;
      l.monkeyRecord = v;
    } else if (a == "--failure") {
      if (!needs("--failure")) return kBadOptions;
      l.monkeyFailure = v;
    } else if (a == "--services") {
      if (!needs("--services")) return kBadOptions;
      if (v != "none" && v != "sim") return badOption("--services takes none or sim (not '" + v + "')");
      l.game.services = v;
    } else if (a == "--fullscreen") {
      l.app.fullscreen = true;
    } else if (a == "--help" || a == "-h") {
      usage();
      return 0;
    } else if (a == "--version") {
      std::printf("tovu %s\n", TOVU_VERSION);
      return 0;
    } else {
      return badOption("unknown option " + a);
    }
  }
  // Negative because 0 is a real result here: --help and --version end the program successfully.
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  Launch l;
  if (int code = parseOptions(argc, argv, l); code >= 0) return code;
  // A monkey run counts as a script run: it opens no window and skips the display check and the
  // splash time.
  bool scriptRun = !l.play.script.empty() || l.monkey.has_value();
  bool window = !scriptRun && l.app.mode == engine::App::Mode::Window;

  // Everything that would stop the game is checked before a window opens.
  if (window) {
    if (std::string why = engine::windowDisplayProblem(); !why.empty())
      return stop(kCannotStart, why + "; use --headless or --script to run without a window");
    l.game.splashMinSeconds = 1;  // long enough to be seen, however fast the boot
  }
  // Declared before the app and the game so that it is destroyed after them: the folder stays
  // locked until the game has finished with it, on the early returns too.
  std::unique_ptr<engine::StoreLock> lock;
  if (!l.demoScene) {
    startup::AssetFolder assets = startup::chooseAssetFolder(l.game.assetFolder);
    if (std::string why = startup::assetFolderProblem(assets.path); !why.empty())
      return stop(kCannotStart, why + " (from " + assets.source + ")");
    // From here on the folder is the resolved one, which the game, script and monkey runs below
    // all receive.
    l.game.assetFolder = assets.path;
    // A script with no --store plays on a fresh temporary folder of its own: nothing to share.
    // Scripts always play with scripted services, on the folder they were given.
    if (!scriptRun || !l.game.storeFolder.empty()) {
      std::string why;
      // The resolved folder is used for the lock alone. l.game.storeFolder keeps what the user
      // typed, possibly nothing, and is passed on in that form.
      std::string folder = scriptRun ? l.game.storeFolder : startup::storeFolderFor(l.game.storeFolder, l.game.services);
      lock = engine::StoreLock::acquire(folder, &why);
      if (!lock) return stop(kCannotStart, why + "; quitting so that neither copy overwrites the other's progress");
    }
  }

  // Tested before the play script, so --monkey wins when both are given.
  if (l.monkey) {
    l.monkey->minutes = l.monkeyMinutes;
    l.monkey->storeFolder = l.game.storeFolder;
    l.monkey->assetFolder = l.game.assetFolder;
    l.monkey->width = l.app.width;
    l.monkey->height = l.app.height;
    l.monkey->recordPath = l.monkeyRecord;
    script::GameHost host;
    return script::runMonkeyLine(host, *l.monkey, l.monkeyFailure);
  }
  if (scriptRun) {
    l.play.storeFolder = l.game.storeFolder;
    l.play.assetFolder = l.game.assetFolder;
    l.play.width = l.app.width;
    l.play.height = l.app.height;
    // The same script runner serves both hosts; the host decides whether the demo scene or the
    // whole game is built.
    if (l.demoScene) {
      script::DemoHost host;
      return script::runPlayScript(host, l.play);
    }
    script::GameHost host;
    return script::runPlayScript(host, l.play);
  }
  auto app = engine::App::create(l.app);
  if (!app)
    return stop(kCannotStart, "no window could be opened (" + engine::windowProblem() +
                                  "); use --headless or --script to run without one");
  // Stays null for the demo scene, which is built straight into the app.
  std::unique_ptr<TovuGame> tovu;
  if (l.demoScene) demo::build(*app);
  else tovu = std::make_unique<TovuGame>(*app, l.game);
  if (l.app.mode == engine::App::Mode::Headless) {
    // The tick count, not the clock, ends a headless run. Rendering after each tick means the
    // screenshot below shows the state after the last one.
    for (long i = 0; i < l.frames; ++i) {
      app->tick();
      app->render();
    }
    // Only headless runs save a picture; with a window the option has no effect. On failure the
    // early return still destroys the game before the app, since locals go in reverse order.
    if (!l.shot.empty() && !engine::savePng(app->screenshot(), l.shot)) {
      engine::logLine("tovu: could not write ", l.shot);
      return 1;
    }
  } else {
    app->run();
  }
  // The game was built on a reference to the app, so it has to go first.
  tovu.reset();
  return 0;
}
