// The supplement overlay: offers a gold pack (product "1006") when the gold does not cover a
// hint or a skip. Opened over the frozen hint overlay, it runs the clock while it is up and
// freezes it again when it closes (not after "buy").
//   Game::pushClass(screenClass("game.view.GameSupplementLayer", true));
#pragma once
#include "game/view/PanelOverlay.h"

class GameSupplementLayer : public PanelOverlay {
  TOVU_CLASS(GameSupplementLayer)

 public:
  static constexpr double kTime = 0.3;     // build and close
  static constexpr double kBuyTime = 0.5;  // exit after "buy"

  void onInit() override;
  bool openedOverFrozenClock() const { return _wasFrozen; }

 private:
  bool _wasFrozen = false;
};
