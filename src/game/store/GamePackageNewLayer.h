// The newcomer package overlay (product "1004", 3500 gold), opened from the home screen.
//   Game::pushClass(screenClass("game.store.GamePackageNewLayer", true));
// "buy" sends the purchase and closes at once; the outcome arrives later.
#pragma once
#include "game/view/PanelOverlay.h"

class GamePackageNewLayer : public PanelOverlay {
  TOVU_CLASS(GamePackageNewLayer)

 public:
  void onInit() override;
};
