// bench_sprites [frames]: N moving, rotating, half-transparent sprites from one atlas, drawn by
// our renderer and by SDL's renderer in the same run on the offscreen GL path; prints per-frame
// CPU time (update + submission + flush) and the whole frame (with the wait for the GPU) for
// N = 1,000, 10,000 and 50,000.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "runners.h"

namespace {

std::string cpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) {
      size_t colon = line.find(':');
      return colon == std::string::npos ? line : line.substr(colon + 2);
    }
  }
  return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);  // headless unless the caller picked a driver
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 0;
  std::printf("CPU: %s, %u hardware threads\n", cpuModel().c_str(), std::thread::hardware_concurrency());
  std::printf("%8s %12s %12s %12s %12s %10s %11s %11s %11s\n", "sprites", "ours cpu ms", "ours wall", "SDL cpu ms",
              "SDL wall", "SDL/ours", "our draws", "ours frame", "SDL frame");
  std::string sdlName;
  for (int n : {1000, 10000, 50000}) {
    const int count = frames > 0 ? frames : (n <= 1000 ? 300 : n <= 10000 ? 100 : 40);
    const auto sprites = bench::makeSprites(n, 1234);
    bench::RunResult ours = bench::runEngine(sprites, count);
    bench::RunResult sdl = bench::runSdl(sprites, count);
    if (!ours.ok || !sdl.ok) {
      std::fprintf(stderr, "bench_sprites: %s could not run\n", !ours.ok ? "our renderer" : "SDL's renderer");
      return 1;
    }
    sdlName = sdl.name;
    std::printf("%8d %12.3f %12.3f %12.3f %12.3f %9.2fx %11d %11.3f %11.3f\n", n, ours.cpuMs, ours.wallMs, sdl.cpuMs,
                sdl.wallMs, sdl.cpuMs / ours.cpuMs, ours.drawCalls, ours.frameMs, sdl.frameMs);
  }
  std::printf("SDL side: %s with SDL_HINT_RENDER_BATCHING=1 and SDL_RenderCopyExF\n", sdlName.c_str());
  return 0;
}
