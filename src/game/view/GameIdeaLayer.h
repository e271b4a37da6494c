// The idea overlay of the home screen: a panel of fixed art with a close button.
//   Game::pushClass(screenClass("game.view.GameIdeaLayer", true));
#pragma once
#include "game/view/PanelOverlay.h"

class GameIdeaLayer : public PanelOverlay {
  TOVU_CLASS(GameIdeaLayer)

 public:
  void onInit() override;
};
