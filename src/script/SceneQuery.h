// Questions a play script asks of the display list: which nodes of a name are visible, where
// a finger must land so that real hit testing reaches a node, and how to name a node in a
// failure message.
//   auto* star = script::topmostVisible(app.stage(), "star");
//   script::TouchSpot spot = script::findTouchSpot(app.stage(), *star, "star");
//   if (spot.found) app.injectTouch(0, TouchPhase::Began, spot.point.x, spot.point.y);
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/stage.h"

namespace script {

// On a stage, and it and every ancestor shown with alpha above 0 (position does not matter).
bool isVisible(const engine::DisplayObject* node);
// Visible nodes with that instance name under `root`, in drawing order (topmost last).
std::vector<engine::DisplayObject*> findVisible(engine::DisplayObject& root, std::string_view name);
engine::DisplayObject* topmostVisible(engine::DisplayObject& root, std::string_view name);

// For messages: the game class, or the engine type, with the instance name and the screen
// it sits in, e.g. `Quad in GameLoadingEffect` or `Button "play" in GameStart`.
std::string describeNode(const engine::DisplayObject* node);

// A touch that hit testing sends to `hit` reaches `node` when `hit` is the node, one of its
// descendants, or a whole touch target holding it (a touch-group sprite or a button, which
// take the touches of everything inside them).
bool touchReaches(const engine::DisplayObject* hit, const engine::DisplayObject* node);

struct TouchSpot {
  bool found = false;
  engine::Point point;  // stage coordinates
  std::string reason;   // why there is none, e.g. "play is covered by Quad in GameLoadingEffect at every point"
};
// The centre of the node's on-stage bounds if a touch there reaches it, else the nearest
// point of an 11 x 11 grid over those bounds that does. `label` names the node in `reason`.
TouchSpot findTouchSpot(engine::Stage& stage, const engine::DisplayObject& node, std::string_view label);

}  // namespace script
