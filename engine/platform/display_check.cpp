#include "engine/platform/display_check.h"

#include <cstring>

#include "engine/core/env.h"

namespace engine {

std::string windowDisplayProblem() {
  if (envText("SDL_VIDEODRIVER") || envText("DISPLAY") || envText("WAYLAND_DISPLAY")) return {};
  return "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

std::string invisibleDriverProblem(const char* driver) {
  if (envText("SDL_VIDEODRIVER") || !driver) return {};
  if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return {};
  return std::string("no display could be reached (only SDL's ") + driver + " driver started)";
}

}  // namespace engine
