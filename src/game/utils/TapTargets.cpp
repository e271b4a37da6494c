#include "game/utils/TapTargets.h"

#include "engine/display/button.h"
#include "engine/input/text_input.h"
#include "game/LevelRef.h"
#include "game/utils/GameMotionPad.h"
#include "game/utils/GameVirtualKey.h"

using namespace engine;

bool takesTap(const DisplayObject* hit) {
  const DisplayObject* named = nullptr;  // the first named node on the way up
  const DisplayObject* below = nullptr;  // the node visited before the current one
  for (const DisplayObject* n = hit; n; below = n, n = n->parent()) {
    if (auto* b = dynamic_cast<const Button*>(n); b && b->enabled()) return true;
    if (dynamic_cast<const TextInput*>(n) || dynamic_cast<const GameVirtualKey*>(n)) return true;
    if (dynamic_cast<const GameMotionPad*>(n)) return below != nullptr;
    if (auto* s = dynamic_cast<const Sprite*>(n); s && s->touchGroup() && s->name() && !s->name()->empty())
      return true;
    if (dynamic_cast<const LevelRef*>(n)) {
      // The scene container (the level's own child) and the level's backgrounds do not count.
      return named && named != below;
    }
    if (!named && n->name() && !n->name()->empty()) named = n;
  }
  return false;
}
