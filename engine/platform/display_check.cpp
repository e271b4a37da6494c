#include "engine/platform/display_check.h"

#include <cstdlib>
#include <cstring>

namespace engine {

namespace {
bool envSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}
}  // namespace

std::string windowDisplayProblem() {
  if (envSet("SDL_VIDEODRIVER") || envSet("DISPLAY") || envSet("WAYLAND_DISPLAY")) return {};
  return "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

std::string invisibleDriverProblem(const char* driver) {
  if (envSet("SDL_VIDEODRIVER") || !driver) return {};
  if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return {};
  return std::string("no display could be reached (only SDL's ") + driver + " driver started)";
}

}  // namespace engine
