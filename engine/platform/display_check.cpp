/*
 * Decides from environment variables whether a window can be shown and which SDL drivers to try,
 * and keeps the last failure's text.
 */
#include "engine/platform/display_check.h"

#include "engine/core/env.h"

namespace engine {

namespace {
// A function-local static is built on first use, whatever the initialization order elsewhere.
std::string& lastProblem() {
  static std::string why;
  return why;
}
}  // namespace

std::string windowDisplayProblem() {
  if (envText("SDL_VIDEODRIVER") || envText("DISPLAY") || envText("WAYLAND_DISPLAY")) return {};
  return "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

const char* windowVideoDrivers() {
  if (envText("SDL_VIDEODRIVER")) return nullptr;
  bool x11 = envText("DISPLAY"), wayland = envText("WAYLAND_DISPLAY");
  // SDL's own order, x11 before wayland, where both are there.
  if (x11 && wayland) return "x11,wayland";
  // Gives "x11" even when neither is set; windowDisplayProblem() reports that case.
  return wayland ? "wayland" : "x11";
}

std::string windowProblem() { return lastProblem(); }
void noteWindowProblem(std::string why) { lastProblem() = std::move(why); }

}  // namespace engine
