// Level "桃花仙": the hungry hero in a room with a wall clock, a hen in its cage, a chili,
// vegetables, a book and a peach blossom. Touching the chili, the vegetables, the hen or the book
// each ends in a loss. The trick: shake the device from side to side four times, each shake
// within a second of the last; the clock falls on the hero's head, the blossom turns into a fairy
// who cooks the hen and the vegetables into a meal, and the hero wakes up to his dinner.
//   Game::startGame("GameSceneFlowerFairy");   // built by name through the class registry
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "game/LevelRef.h"

class GameSceneFlowerFairy : public LevelRef {
  TOVU_CLASS(GameSceneFlowerFairy)

 public:
  GameSceneFlowerFairy();
  void onInit() override;
  void onFrame() override;
  void onLeftRightShaking() override;

  static constexpr const char* kChiliMessage = "你要去潜水吗？";
  static constexpr const char* kHenMessage = "难道这就是传说中的鸡精？";
  static constexpr const char* kBookMessage = "Orvik说书是面包你就吃啊？";
  static constexpr const char* kWinMessage = "睡醒有饭吃，倍爽！";

  // The action has begun: touches and shakes are ignored from now on.
  bool isOver = false;
  // Side-to-side shakes counted so far; back to 0 when shakeTimeLimit frames pass without one.
  int shakeCount = 0;
  int shakeTimeLimit = 60;
  int curTime = 0;  // frames since the last counted shake

 private:
  bool bindScene();
  void onLevelTouch(engine::Event& e);
  void showFairy();
  void fairyCasts();
  void mealIsReady();
  void chiliLoss();
  void henLoss();
  void bookLoss();
  // The hero runs to x 228.6 beside the table, then `then` runs.
  void runToTable(std::function<void()> then);
  // Tweens `node` linearly, then runs `then` while the level is still alive.
  void tweenThen(engine::DisplayObject* node, double time, const TweenObj& to, std::function<void()> then = {});
  engine::Point flowerCentre() const;

  std::shared_ptr<engine::Sprite> _scene;
  engine::NodePtr _light;
  bool _ready = false;  // every piece of the scene was found
  // Children of the scene sprite; they live as long as it does.
  engine::Clip* man = nullptr;
  engine::Clip* hand = nullptr;
  engine::Clip* ji = nullptr;
  engine::Clip* girl = nullptr;
  engine::Clip* clock = nullptr;
  engine::Image* book = nullptr;
  engine::Image* lajiao = nullptr;
  engine::Image* shucai = nullptr;
  engine::Image* flower = nullptr;
};
