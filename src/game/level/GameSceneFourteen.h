// Level "神鸟蛋": after a plane crash the hero sits beside the divine bird's egg. Throwing the
// stone at the egg, casting the egg into the fire pool or mending the plane with the wing all
// end in losses; dragging the hero onto the egg makes him brood it until the bird hatches and
// flies off with him.
//   Game::startGame("GameSceneFourteen");   // built by name through the class registry
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "game/LevelRef.h"

class GameSceneFourteen : public LevelRef {
  TOVU_CLASS(GameSceneFourteen)

 public:
  GameSceneFourteen();
  void onInit() override;

  static constexpr const char* kStoneBubble = "你想谋杀老子是吧！";
  static constexpr const char* kStoneMessage = "以石击卵，没卵用！";
  static constexpr const char* kFireBubble = "浴火重生吧！";
  static constexpr const char* kFireMessage = "这货不是凤凰！";
  static constexpr const char* kWingMessage = "炸飞你！";
  static constexpr const char* kWinMessage = "看什么看，没看过神鸟啊！";

 private:
  bool bindScene();
  void onLevelTouch(engine::Event& e);
  void onHeroDropped();
  void startWin();
  void stoneLoss();
  void stoneHitsEgg();
  void fireLoss();
  void wingLoss();
  // A loss takes the hero out of reach at once, a drag in progress included.
  void freezeHero();
  void walk(float dx, float dy, double seconds, std::function<void()> then);
  void tweenBy(engine::DisplayObject* node, float dx, float dy, double seconds, std::function<void()> then);
  void addBoom(float x, float y, float scale);

  bool isOver = false;
  bool _heroFrozen = false;
  engine::Point _heroStart;
  engine::Point _heroMark;  // where he picked up the wing
  int _walkID = -1;
  std::shared_ptr<engine::Tween> _glide;

  std::shared_ptr<engine::Sprite> _scene;
  std::shared_ptr<engine::Clip> _bubble;
  std::shared_ptr<engine::Clip> _boom;
  // Children of the scene sprite; they live as long as it does.
  engine::Clip* xiaotovu = nullptr;
  engine::Clip* egg = nullptr;
  engine::Clip* xiaoniao = nullptr;
  engine::Clip* yan = nullptr;
  engine::Clip* guang = nullptr;
  engine::Clip* pen = nullptr;
  engine::Clip* feiji = nullptr;
  engine::Image* jiyi = nullptr;
  engine::Image* shitou = nullptr;
  engine::Image* yongjian = nullptr;
};
