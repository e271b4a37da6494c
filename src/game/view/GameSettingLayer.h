// The settings overlay of the home screen: about, rating, feedback, the sound switch and the
// motion switch ("motion_open" shows while shaking and tilting are on; off, levels that listen
// to the accelerometer show a shake button and a tilt pad instead). It pauses nothing and
// leaves the clock alone.
//   Game::pushClass(&GameSettingLayer::classInfo());
#pragma once
#include "game/view/PanelOverlay.h"

class GameSettingLayer : public PanelOverlay {
  TOVU_CLASS(GameSettingLayer)

 public:
  void onInit() override;

 private:
  void onButton(engine::Event& e);
  static void showMotionSwitch(engine::DisplayObject* panel);
};
