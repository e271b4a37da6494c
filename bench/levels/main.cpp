// bench_levels [--no-gl] [--draws] [--level TAG] [--ticks N] [--assets DIR]: plays every level of the built game
// headless (offscreen GL unless --no-gl), drawing every tick, and prints per level the CPU
// milliseconds of a tick plus its draw (median and p99), draw calls, quads and texture bytes,
// idle (the level open, nothing touched) and animating (the ticks after the first tap or drag
// of the level's strip script), the most draw calls while the curtain draws back over it, the
// ticks from the level joining the stage under the closed curtain to the curtain moving, then
// the boot time and the peak RSS of the whole run. Levels without a strip script are opened
// (they count for memory) but have no animating figures. --draws lists the texture of each
// draw call in the idle and the animating frame with the most calls; --level plays only one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/app.h"
#include "game/level/Include.h"
#include "script/GameHost.h"
#include "script/ScriptContext.h"
#include "script/ScriptRunner.h"

namespace {

using Ctx = script::ScriptRunner::Context;

struct Phase {
  std::vector<double> cpuMs;
  std::vector<std::string> draws;  // the textures of the frame with the most draw calls
  int drawCalls = 0, quads = 0;
  int64_t textureBytes = 0;
  bool measured = false;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// One tick and a forced draw; the tick's and the draw's CPU time. A one-pixel read-back
// after it waits for the GL side, as a real buffer swap would (not counted).
double step(Ctx& ctx) {
  ctx.tick();
  engine::Renderer* r = ctx.app->renderer();
  if (!r) return ctx.app->frameTimes().updateMs;
  ctx.app->render(true);
  const auto& t = ctx.app->frameTimes();
  const double ms = t.updateMs + t.drawMs;
  r->readPixels(0, 0, 1, 1);
  return ms;
}

// Ticks until `done`; the most draw calls of those frames into *draws when given.
bool tickUntil(Ctx& ctx, const std::function<bool()>& done, int* draws = nullptr, int limit = 60 * 20) {
  for (int i = 0; i < limit; ++i) {
    if (done()) return true;
    step(ctx);
    if (draws) *draws = std::max(*draws, ctx.app->lastStats().drawCalls);
  }
  return done();
}

void measure(Ctx& ctx, int ticks, Phase* out) {
  out->measured = true;
  for (int i = 0; i < ticks; ++i) {
    out->cpuMs.push_back(step(ctx));
    const engine::FrameStats& s = ctx.app->lastStats();
    if (s.drawCalls > out->drawCalls && ctx.app->renderer()) out->draws = ctx.app->renderer()->lastDraws();
    out->drawCalls = std::max(out->drawCalls, s.drawCalls);
    out->quads = std::max(out->quads, s.quads);
    out->textureBytes = std::max(out->textureBytes, s.textureBytes);
  }
}

// The first tap or drag after the first `level` line of the level's strip script, if any.
std::string firstAction(const std::string& tag) {
  std::ifstream in(std::string(TOVU_SOURCE_DIR) + "/tests/scripts/levels/" + tag + "/strip.play.txt");
  std::string line;
  bool inLevel = false;
  while (std::getline(in, line)) {
    if (line.rfind("level ", 0) == 0) inLevel = true;
    else if (inLevel && (line.rfind("tap ", 0) == 0 || line.rfind("drag ", 0) == 0)) return line;
  }
  return {};
}

// VmHWM (peak) or VmRSS (now) of this process, in kB.
long rssKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

std::string cpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  bool gl = true, listDraws = false;
  std::string only;
  int ticks = 240;
  std::string assets = std::string(TOVU_BINARY_DIR) + "/assets";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--no-gl") gl = false;
    else if (a == "--draws") listDraws = true;
    else if (a == "--level" && i + 1 < argc) only = argv[++i];
    else if (a == "--ticks" && i + 1 < argc) ticks = std::max(10, std::atoi(argv[++i]));
    else if (a == "--assets" && i + 1 < argc) assets = argv[++i];
    else {
      std::fprintf(stderr, "usage: bench_levels [--no-gl] [--draws] [--level TAG] [--ticks N] [--assets DIR]\n");
      return 2;
    }
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const auto store = std::filesystem::temp_directory_path() / ("tovu-bench-levels-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(store);

  script::GameHost host;
  script::RunOptions opt;
  opt.storeFolder = store.string();
  opt.assetFolder = assets;
  opt.gl = gl;
  auto runnerOwner = std::make_unique<script::ScriptRunner>(host, opt);
  script::ScriptRunner& runner = *runnerOwner;
  Ctx& ctx = runner.context();

  auto bootStart = std::chrono::steady_clock::now();
  if (auto f = runner.step("launch")) {
    std::fprintf(stderr, "bench_levels: launch failed: %s\n", f->reason.c_str());
    return 1;
  }
  if (!tickUntil(ctx, [&] { return host.booted() && ctx.curtainIs("open"); })) {
    std::fprintf(stderr, "bench_levels: the game did not boot\n");
    return 1;
  }
  const double bootMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - bootStart).count();
  const int bootTicks = static_cast<int>(ctx.ticks);
  if (gl && !ctx.app->renderer()) std::fprintf(stderr, "bench_levels: no GL; figures without drawing\n");
  if (ctx.app->renderer()) ctx.app->renderer()->recordDraws(listDraws);
  std::string drawLists;

  // The game prints as it plays: the table comes at the end.
  std::string table;
  auto add = [&table](const char* fmt, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, args...);
    table += buf;
  };
  add("CPU: %s, %u hardware threads; %s, 1280x720, %d ticks per phase\n", cpuModel().c_str(),
      std::thread::hardware_concurrency(), ctx.app->renderer() ? "offscreen GL" : "no GL", ticks);
  add("%-30s %4s | %8s %8s %5s %5s %7s | %8s %8s %5s %5s | %7s %6s\n", "level", "load", "idle med", "p99", "draws",
      "quads", "tex MB", "anim med", "p99", "draws", "quads", "curtain", "RSS MB");
  int failures = 0;
  for (const std::string& tag : Include::tags()) {
    if (!only.empty() && tag != only) continue;
    if (std::string why = host.startLevel(tag); !why.empty()) {
      std::fprintf(stderr, "bench_levels: %s: %s\n", tag.c_str(), why.c_str());
      ++failures;
      continue;
    }
    // The level joins the stage under the closed curtain, loads, and the curtain opens.
    bool ok = tickUntil(ctx, [&] { return host.levelIsCurrent(tag); });
    const uint64_t placed = ctx.ticks;
    ok = ok && tickUntil(ctx, [&] { return !(ctx.curtainIs("covering") && ctx.curtainIs("idle")); });
    const int loadTicks = static_cast<int>(ctx.ticks - placed);
    int openingDraws = 0;  // the curtain drawing back over the level
    ok = ok && tickUntil(ctx, [&] { return ctx.curtainIs("open"); }, &openingDraws);
    if (!ok) {
      std::fprintf(stderr, "bench_levels: %s did not open (the curtain is %s)\n", tag.c_str(),
                   ctx.describeCurtain().c_str());
      ++failures;
      continue;
    }
    Phase idle, anim;
    measure(ctx, ticks, &idle);
    if (std::string action = firstAction(tag); !action.empty()) {
      if (auto f = runner.step(action)) std::fprintf(stderr, "bench_levels: %s: %s: %s\n", tag.c_str(), action.c_str(), f->reason.c_str());
      else measure(ctx, ticks, &anim);
    }
    add("%-30s %4d | %8.3f %8.3f %5d %5d %7.1f |", tag.c_str(), loadTicks, percentile(idle.cpuMs, 0.5),
        percentile(idle.cpuMs, 0.99), idle.drawCalls, idle.quads, static_cast<double>(idle.textureBytes) / 1048576.0);
    if (anim.measured)
      add(" %8.3f %8.3f %5d %5d |", percentile(anim.cpuMs, 0.5), percentile(anim.cpuMs, 0.99), anim.drawCalls,
          anim.quads);
    else
      add(" %8s %8s %5s %5s |", "-", "-", "-", "-");
    add(" %7d %6.1f\n", openingDraws, static_cast<double>(rssKb("VmRSS:")) / 1024.0);
    for (const Phase* p : {&idle, &anim}) {
      if (p->draws.empty()) continue;
      drawLists += tag + (p == &idle ? " idle:" : " animating:");
      for (const auto& d : p->draws) drawLists += " [" + d + "]";
      drawLists += "\n";
    }
  }
  add("boot to the open home screen: %.0f ms (%d ticks); peak RSS %.1f MB\n", bootMs, bootTicks,
      static_cast<double>(rssKb("VmHWM:")) / 1024.0);
  std::fflush(stdout);
  std::printf("\n%s%s", drawLists.c_str(), table.c_str());
  runnerOwner.reset();
  std::error_code ec;
  std::filesystem::remove_all(store, ec);
  return failures ? 1 : 0;
}
