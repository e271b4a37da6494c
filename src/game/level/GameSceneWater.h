// Level "大禹治水": a flood is about to swallow the village below the hero's river bank. Ten
// seconds of doing nothing and it does; working a miracle on the lake or on the stone floods the
// village too. The trick: touch the hero, who cuts a new channel through the hill, then turn the
// device on its side so that the water runs off down it.
//   Game::startGame("GameSceneWater");   // built by name ("game.level.GameSceneWater")
#pragma once
#include <memory>

#include "engine/display/clip.h"
#include "game/LevelRef.h"

class GameSceneWater : public LevelRef {
  TOVU_CLASS(GameSceneWater)

 public:
  GameSceneWater();
  void onInit() override;

  static constexpr const char* kTimeoutMessage = "无动于衷，没有一点同情心。";
  static constexpr const char* kLakeMessage = "你是天上派下来的逗逼吗？";
  static constexpr const char* kStoneMessage = "大浪滔天，小小卵石也敢挡道！";
  static constexpr const char* kWinMessage = "一路向西！";
  // Seconds from the scene's start to the flood.
  static constexpr double kFloodSeconds = 10;
  // A reading's x must be above this for the device to count as turned on its side.
  static constexpr double kTiltX = 0.9;

  // An ending has begun: touches and readings are ignored from now on.
  bool isOver = false;
  // The channel is open: readings are checked for the tilt.
  bool tiltArmed() const { return _tiltArmed; }
  // One accelerometer reading, as the level's reading callback gets it.
  void onTilt(double x, double y, double z);

 private:
  bool bindScene();
  void onLevelTouch(engine::Event& e);
  void onFloodTimer();
  void lakeLoss();
  void stoneLoss();
  void stoneGlowEnded();
  void openChannel();
  void channelOpened();
  void drainFlood();
  // The water drowns the village and loops there; the hero cries; then the loss card.
  void villageUnderWater(const char* message);
  // The water goes just behind the bank "b2".
  void waterBehindBank();
  // Hero and water answer the miracle: the hero's casting pose, the water on `waterLabel`.
  void castMiracle(const char* waterLabel);
  void endInput();

  std::shared_ptr<engine::Clip> _scene;
  bool _tiltArmed = false;
  // Children of the scene clip; they live as long as it does.
  engine::Clip* xiaotovu = nullptr;
  engine::Clip* water = nullptr;
  engine::Clip* lake = nullptr;
  engine::Clip* stone = nullptr;
  engine::DisplayObject* b1 = nullptr;
  engine::DisplayObject* b2 = nullptr;
};
