// The hint overlay: three hints per level, bought one after the other with gold (5, 20, 50),
// or earned by sharing. The number of hints unlocked per level is saved under
// "tipsUnlockState", a list indexed by catalogue position (a missing entry counts as 0).
//   Game::pushClass(screenClass("game.view.GameTipsLayer", true));   // from the HUD's "tips"
// Pauses the level while it is up and freezes the clock once its panel has arrived.
#pragma once
#include <array>

#include "game/view/PanelOverlay.h"

class GameTipsLayer : public PanelOverlay {
  TOVU_CLASS(GameTipsLayer)

 public:
  static constexpr std::array<int, 3> kPrices{5, 20, 50};

  void onInit() override;
  void refresh();

  // Hints unlocked for the catalogue position (0 to 3); `levelIndex` < 0 gives 0.
  static int unlockedHints(int levelIndex);
  // The current level's catalogue position, -1 without one.
  static int currentLevelIndex();

  int curSelect = 1;

 private:
  void onButton(engine::Event& e);
  void buy();
};
