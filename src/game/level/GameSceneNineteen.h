// Level "摇钱树": the hero beside a money tree hung with gold ingots, a stone at its foot and a
// code pinned to its trunk. Shaking the tree brings a policeman, climbing it yields fake money,
// throwing the stone at it hits the hero himself. The trick: touch the code, so that the hero
// scans it and his phone shows the tree's page; then three side-to-side shakes, each within a
// second of the last, bring the money to the phone as a red envelope.
//   Game::startGame("GameSceneNineteen");   // built by name through the class registry
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "game/LevelRef.h"

class GameSceneNineteen : public LevelRef {
  TOVU_CLASS(GameSceneNineteen)

 public:
  GameSceneNineteen();
  void onInit() override;
  void onLeftRightShaking() override;

  static constexpr const char* kShakeBubble = "破坏公物，跟我走一趟。";
  static constexpr const char* kShakeMessage = "破坏公物，跟我走一趟";
  static constexpr const char* kClimbMessage = "现在连树都给假钱了！";
  static constexpr const char* kStoneMessage = "什么眼神，这也能砸到自己。";
  static constexpr const char* kWinMessage = "摇树多累啊，还是摇手机方便。";

  // An action has begun: touches are ignored from now on.
  bool isOver = false;
  // The phone shows the tree's page: shakes count from now on.
  bool istree = false;
  // Side-to-side shakes counted; back to 0 one second after the last one.
  int yaoNum = 0;

 private:
  bool bindScene();
  void onLevelTouch(engine::Event& e);
  void shakeLoss();
  void climbLoss();
  void stoneLoss();
  void scanCode();
  void redEnvelope();

  uint32_t _countReset = 0;  // the pending delayed call that clears yaoNum
  engine::Point _phoneHome;  // where the phone is drawn full size

  std::shared_ptr<engine::Sprite> _scene;
  std::shared_ptr<engine::Clip> _bubble;
  // Children of the scene sprite; they live as long as it does.
  engine::Clip* xiaotovu = nullptr;
  engine::Clip* tree = nullptr;
  engine::Clip* iPhone = nullptr;
  engine::Clip* pelice = nullptr;
  engine::Clip* shitou = nullptr;
  engine::Clip* yuanbao = nullptr;
  engine::Image* select = nullptr;
  engine::Image* code = nullptr;
  engine::DisplayObject* treeYuanbao = nullptr;
};
