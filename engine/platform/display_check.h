// Whether a window can be opened here at all, asked before anything starts: with no display
// SDL quietly falls back to its offscreen driver and the game would run unseen.
#pragma once
#include <string>

namespace engine {

// Empty when a display is named (DISPLAY, WAYLAND_DISPLAY) or SDL_VIDEODRIVER picks a
// driver explicitly; otherwise one line saying why no window can be shown.
std::string windowDisplayProblem();

// SDL's video drivers for a window: only those the environment names a display for
// ("x11", "wayland" or both), so SDL never settles on an invisible driver and never probes
// an absent one noisily. Null when SDL_VIDEODRIVER chooses.
const char* windowVideoDrivers();

// Why the last window could not be opened ("" when none failed), for the one message the
// program shows about it.
std::string windowProblem();
void noteWindowProblem(std::string why);

}  // namespace engine
