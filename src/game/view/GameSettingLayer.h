// The settings overlay of the home screen: about, rating, feedback and the sound switch.
// It pauses nothing and leaves the clock alone.
//   Game::pushClass(&GameSettingLayer::classInfo());
#pragma once
#include "game/view/PanelOverlay.h"

class GameSettingLayer : public PanelOverlay {
  TOVU_CLASS(GameSettingLayer)

 public:
  void onInit() override;

 private:
  void onButton(engine::Event& e);
};
