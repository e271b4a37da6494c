// The strategy overlay: sells the walkthrough (product "1003"), after which the HUD and the
// shop open each level's walkthrough page directly.
//   Game::pushClass(screenClass("game.view.GameStrategyLayer", true));
// Pauses the level while it is up and freezes the clock once its panel has arrived.
#pragma once
#include "game/view/PanelOverlay.h"

class GameStrategyLayer : public PanelOverlay {
  TOVU_CLASS(GameStrategyLayer)

 public:
  void onInit() override;
  void onStageResize() override;

 private:
  void placeBuy();  // "buy" at the panel's x minus its width, in the panel's coordinates
};
