// Level "劈山救母": the hero's mother is shut in under a mountain, guarded by a man with a spear;
// by the river lie an axe, a sword and a rope snare. Attacking the guard, drawing the sword or
// grabbing the rope loses. The trick: drag the axe into the river; the river god rises, gives the
// hero a golden axe, and with it he splits the mountain: the guard vanishes, the mother is free.
//   Game::startGame("GameSceneHelpMother");   // built by name through the class registry
#pragma once
#include <memory>

#include "engine/display/clip.h"
#include "game/LevelRef.h"

class GameSceneHelpMother : public LevelRef {
  TOVU_CLASS(GameSceneHelpMother)

 public:
  GameSceneHelpMother();
  void onInit() override;

  static constexpr const char* kWinMessage = "土豪金就是厉害！";
  static constexpr const char* kGuardMessage = "一寸长一寸强！";
  static constexpr const char* kSwordMessage = "看来你不会耍剑啊！";
  static constexpr const char* kRopeMessage = "感觉被套路了！";

  // Where the axe lay at set-up; a drop away from the river sends it back there.
  float axeX = 0;
  float axeY = 0;

 private:
  bool bindScene();
  void onLevelTouch(engine::Event& e);
  void onAxeDropped();
  void trick();
  void attackGuard();
  void drawSword();
  void grabRope();
  // Closes the scene's input and takes the axe away: an ending has begun.
  void beginEnding();
  // The guard gloats; two seconds later the level is lost with `message`.
  void guardGloats(const char* message);

  bool _listening = false;  // set-up is done and no ending has begun

  std::shared_ptr<engine::Clip> _scene;
  // Children of the scene clip; they live as long as it does.
  engine::Clip* xiaotovu = nullptr;
  engine::Clip* fuzi = nullptr;
  engine::Clip* man = nullptr;
  engine::Clip* wuya = nullptr;
  engine::Clip* line = nullptr;
  engine::Clip* hill = nullptr;
  engine::Clip* mother = nullptr;
  engine::DisplayObject* reiver = nullptr;
  engine::DisplayObject* jian = nullptr;
};
