// Level "后羿射日": ten suns burn in the sky and nine must go. A bow, a gun and a rocket stand
// ready, and each alone loses: the arrow only angers one sun, the gun scares all ten away, the
// rocket blows up all ten. The trick: swipe the main sun to the right; it slips away to slack
// off, the hero fires the rocket at the other nine, and the main sun comes back alone.
//   Game::startGame("GameSceneShotSun");   // built by name through the class registry
#pragma once
#include <memory>
#include <string>

#include "engine/display/clip.h"
#include "game/LevelRef.h"
#include "game/level/Swipe.h"

class GameSceneShotSun : public LevelRef {
  TOVU_CLASS(GameSceneShotSun)

 public:
  GameSceneShotSun();
  void onInit() override;

  static constexpr const char* kOpening = "天帝又没有计划生育，生了那么多小太阳。";
  static constexpr const char* kSlackOff = "你们玩，我偷下懒！";
  static constexpr const char* kWhereTo = "那群家伙去哪里疯了？";
  static constexpr const char* kBowMessage = "这么热，都成灰了！";
  static constexpr const char* kGunMessage = "打草惊蛇了，糟糕！";
  static constexpr const char* kRocketMessage = "威力太大，伤及无辜！";
  static constexpr const char* kWinMessage = "古有后裔射日，今有Tovu炸阳！";
  // A move of the main sun's touch further than this to the right within one frame is a swipe.
  static constexpr float kSwipeStep = 15;

 private:
  bool bindScene();
  void onLevelTouch(engine::Event& e);
  void onSunTouch(engine::Event& e);
  // Closes every input of the scene: an ending has begun.
  void beginEnding();
  void slipAway();
  void bowLoss();
  void gunLoss();
  void rocketLoss();
  // The hero lights the rocket and watches it fly; `then` runs when its play has ended.
  void fireRocket(std::function<void()> then);
  // Plays `label` of `clip` once; `then` runs at its end.
  void playOnce(engine::Clip* clip, const char* label, std::function<void()> then);
  void playLooping(engine::Clip* clip, const char* label);
  // Puts `node` above the other children of the scene clip.
  void toTop(engine::DisplayObject* node);
  engine::Clip* otherSun(int n) const { return suns[n - 1]; }

  bool _listening = false;  // the weapons answer (from 2 s after the start until an ending)
  bool _acting = false;     // an ending has begun
  Swipe _swipe{Swipe::Direction::Right, kSwipeStep};

  std::shared_ptr<engine::Clip> _scene;
  std::shared_ptr<engine::Clip> _opening;
  std::shared_ptr<engine::Clip> _sunBubble;
  // Children of the scene clip; they live as long as it does.
  engine::Clip* sun = nullptr;
  engine::Clip* suns[9] = {};
  engine::Clip* rocket = nullptr;
  engine::Clip* bow = nullptr;
  engine::Clip* gun = nullptr;
  engine::Clip* xiaotovu = nullptr;
};
