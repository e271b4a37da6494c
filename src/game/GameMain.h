// The root node of the game: boots by loading the common bundles and assets, then opens the
// home screen; plays the click sound of every button and handles the back key.
#pragma once
#include "game/ToolsRef.h"

class GameMain : public ToolsRef {
  TOVU_CLASS(GameMain)

 public:
  void onInit() override;
  void onProgress(double value);
  void onSound(engine::Event& e);
  // Returns true when the key was handled (its default action suppressed).
  bool handleKeys(int keyCode);

  // Called once boot loading has finished (after the home screen was started).
  static std::function<void()> onBooted;
};
