// The expert package overlay (product "1005": 1500 gold, every hint of every level, and the
// level select's package button hidden for good), opened from the level select's "gsBtn".
//   Game::pushClass(screenClass("game.store.GamePackageGsLayer", true));
// "buy" sends the purchase and closes at once; the outcome arrives later.
#pragma once
#include "game/view/PanelOverlay.h"

class GamePackageGsLayer : public PanelOverlay {
  TOVU_CLASS(GamePackageGsLayer)

 public:
  void onInit() override;
};
