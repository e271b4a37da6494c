// Level "画龙点睛": a dragon painted on the wall has no eyes. The hero stands by a stone table with
// an inkstone and a brush, the goddess beside him, a loose stone in the wall above the painting.
// The inkstone, the brush and the dragon itself all end in a loss. The trick: touch the goddess's
// bag so that it drops and spills her make-up pencil; touching the pencil has her make up the
// dragon's eyes, and the dragon comes alive and flies away.
//   Game::startGame("GameSceneNine");   // built by name through the class registry
#pragma once
#include <memory>

#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "game/LevelRef.h"

class GameSceneNine : public LevelRef {
  TOVU_CLASS(GameSceneNine)

 public:
  GameSceneNine();
  void onInit() override;

  static constexpr const char* kInkMessage = "我不要人体彩绘！";
  static constexpr const char* kBrushBubble = "别破坏人家的美感。";
  static constexpr const char* kBrushMessage = "你以为这里是幼儿园吗？";
  static constexpr const char* kDragonMessage = "什么豆腐渣工程！";
  static constexpr const char* kWinMessage = "我不化妆怎么出来见人！";

  // A losing or winning action has begun: the scene's touches are ignored from now on.
  bool isOver = false;

 private:
  bool bindScene();
  void onLevelTouch(engine::Event& e);
  void inkLoss();
  void inkSlap();
  void brushLoss();
  void dragonLoss();
  void dropBag();
  void win();
  void makeUp();
  void dragonFlies();
  // The goddess comes to the hero's depth, in front of the table, to reach him.
  void goddessToHero();
  // A smoke puff on the goddess in the scene sprite.
  std::shared_ptr<engine::Clip> smokeOnGoddess();
  // The hero's place in the scene, in the level's own coordinates.
  engine::Point heroInLevel() const;

  std::shared_ptr<engine::Sprite> _scene;
  std::shared_ptr<engine::Clip> _bubble;
  std::shared_ptr<engine::Clip> _boom;
  // Children of the scene sprite; they live as long as it does.
  engine::Clip* xiaotovu = nullptr;
  engine::Clip* girl = nullptr;
  engine::Clip* shizhuo = nullptr;
  engine::Clip* long_ = nullptr;
  engine::Clip* yan = nullptr;
  engine::Image* yanmo = nullptr;
  engine::Image* qiangshi = nullptr;
  engine::Image* maobi = nullptr;
  engine::Image* bao = nullptr;
  engine::Image* caibi = nullptr;
  engine::Image* lw = nullptr;
};
