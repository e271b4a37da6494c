// Whether a window can be opened here at all, asked before anything starts: with no display
// SDL quietly falls back to its offscreen driver and the game would run unseen.
#pragma once
#include <string>

namespace engine {

// Empty when a display is named (DISPLAY, WAYLAND_DISPLAY) or SDL_VIDEODRIVER picks a
// driver explicitly; otherwise one line saying why no window can be shown.
std::string windowDisplayProblem();

// After SDL's video start in window mode: the reason when SDL settled on a driver that
// shows nothing (offscreen, dummy) without being asked to; empty otherwise.
std::string invisibleDriverProblem(const char* driver);

}  // namespace engine
