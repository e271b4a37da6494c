// Level "水火不容": the hero, as the god of fire, fights the god of water while the goddess and
// the hero's sister look on, next to a sign that calls for quiet. Touching either fighter lets
// the water god win; ten seconds of nothing bring an officer who beats them both. The trick:
// swipe the sign up out of the ground; the girls cheer, the cheering is oil on the hero's fire
// and he burns the water god.
//   Game::startGame("GameSceneFireAndWater");   // built by name through the class registry
#pragma once
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "game/LevelRef.h"

class GameSceneFireAndWater : public LevelRef {
  TOVU_CLASS(GameSceneFireAndWater)

 public:
  GameSceneFireAndWater();
  void onInit() override;
  void onFrame() override;

  static constexpr const char* kFighterMessage = "火不敌水！";
  static constexpr const char* kOfficerBubble = "这么大的一个“静”字没看到吗？";
  static constexpr const char* kOfficerMessage = "字是看到了，可没看到你啊~";
  static constexpr const char* kWinMessage = "火上加油，Tovu必胜！";

  // An outcome has begun: every touch is ignored and the count stops.
  bool isOver = false;
  // Frame updates counted while nothing has happened; the officer comes at timeLimit seconds.
  int curFrame = 0;
  int timeLimit = 10;
  // The sign swipe: vertical travel so far (negative is up) and the name the touch began on.
  float moveYLength = 0;
  std::string beganTouchName;
  int normalSound1 = -1;  // the fire burning
  int normalSound2 = -1;  // the water rushing

  // A finger that lifts after travelling (dx, dy) stage units in `frames` frame updates:
  // does it count as an upward swipe?
  static bool isUpSwipe(float dx, float dy, int frames);

 private:
  bool bindScene();
  void onLevelTouch(engine::Event& e);
  void stopEndlessSounds();
  void pullSign();
  void cheer();
  void waterGodWins();
  void officerComes();
  void officerScolds();
  void fightersBeaten();

  bool _ready = false;  // every piece of the scene was found
  std::shared_ptr<engine::Sprite> _scene;
  std::shared_ptr<engine::Clip> _bubble;
  // Children of the scene sprite; they live as long as it does.
  engine::Clip* man = nullptr;
  engine::Clip* boy = nullptr;
  engine::Clip* girl = nullptr;
  engine::Clip* wss = nullptr;
  engine::Clip* jing = nullptr;
  engine::DisplayObject* manRect = nullptr;
  engine::DisplayObject* boyRect = nullptr;

  // The touch that began on the sign: its id (-1: none), where and when it began.
  int _swipeId = -1;
  engine::Point _swipeStart;
  int _swipeFrame = 0;
};
