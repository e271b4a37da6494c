// Level "牛郎织女": the hero must cross the sky to the Weaver Girl. Asking the crow for a ride,
// climbing to the star or riding the cow all end in a fall; dragging the feed off the cow's
// back onto the hero brings the crows, and they carry him up to her.
//   Game::startGame("GameSceneCowBoy");   // built by name ("game.level.GameSceneCowBoy")
// Everything is set up in onInit; nothing answers for the first two seconds.
#pragma once
#include <memory>
#include <string>

#include "engine/display/clip.h"
#include "game/LevelRef.h"

class GameSceneCowBoy : public LevelRef {
  TOVU_CLASS(GameSceneCowBoy)

 public:
  GameSceneCowBoy();
  void onInit() override;

  const std::string crowMessage = "傻瓜！傻瓜……";
  const std::string starMessage = "一闪一闪亮晶晶，我闪！";
  const std::string cowMessage = "简直是牛魔王！";
  const std::string winMessage = "从此不再异地恋！";

  // Taps and the feed answer (two seconds after the start, until an ending begins).
  bool isWaiting() const { return _waiting && !_acting; }
  bool isActing() const { return _acting; }

 private:
  bool bindScene();
  void startWaiting();
  void onLevelTouch(engine::Event& e);
  void onFoodMove();
  void onFoodDrop();
  // Closes all input: the level's touches and the feed's drag.
  void beginActing(bool feedTaken = false);
  void putFoodBack();
  void crowLoss();
  void starLoss();
  void starGone();
  void cowLoss();
  void cowAsksFare();
  void cowStops();
  void win();
  // Puts `node` at the child index `of` holds in the scene clip.
  void moveToDepthOf(engine::DisplayObject* node, engine::DisplayObject* of);
  void showBubble(const std::string& color, const std::string& text, bool mirrored, float x, float y);

  std::shared_ptr<engine::Clip> _scene;
  std::shared_ptr<engine::Clip> _bubble;
  // Children of the scene clip; they live as long as it does.
  engine::Clip* girl = nullptr;
  engine::Clip* cow = nullptr;
  engine::Clip* xiaotovu = nullptr;
  engine::Clip* star = nullptr;
  engine::Clip* wuya = nullptr;
  engine::Clip* food = nullptr;
  engine::DisplayObject* hill = nullptr;

  float _foodX = 0;  // where the feed sits on the cow's back
  float _foodY = 0;
  bool _waiting = false;
  bool _acting = false;
};
