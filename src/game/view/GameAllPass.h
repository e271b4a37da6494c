// The screen after the last level: total play time, number of losses, sharing and more
// games. Showing it marks the game as passed ("isAllPass"): losses and play time stop counting.
//   Game::startClass(&GameAllPass::classInfo());
#pragma once
#include "game/ToolsRef.h"

class GameAllPass : public ToolsRef {
  TOVU_CLASS(GameAllPass)

 public:
  static constexpr uint32_t kBackground = 0xD2C6AD;

  void onInit() override;

  // Whole hours and the minutes within the hour of a play time in milliseconds.
  static long long hoursOf(double ms);
  static long long minutesOf(double ms);

 private:
  void onButton(engine::Event& e);
  std::shared_ptr<engine::Sprite> _spr;
};
