// Small moves that level scripts chain: a node tweened by an offset, with a completion that runs
// only while the level is alive.
//   moveBy(*this, hero, -110, -15, 1, [this] { hero->gotoAndPlay("yao"); });
#pragma once
#include <functional>
#include <memory>
#include <utility>

#include "engine/anim/tween.h"
#include "game/LevelRef.h"

// Tweens `node` linearly by (dx, dy) over `seconds`, then runs `then` (when given).
inline std::shared_ptr<engine::Tween> moveBy(LevelRef& level, engine::DisplayObject* node, float dx, float dy,
                                             double seconds, std::function<void()> then = {}) {
  auto tween = level.animate(node->self(), seconds, {{"x", node->x() + dx}, {"y", node->y() + dy}});
  if (tween && then) tween->setOnComplete(level.guard(std::move(then)));
  return tween;
}
