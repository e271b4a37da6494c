// Level "女娲补天": water pours from the sky and a flood is coming. Lifting the boulder or
// throwing the hero into the stream loses, and so does waiting 15 s. The trick: drag the upper
// cloud right, then swipe the front cloud right; a running tap in the heavens shows up and the
// hero flies up and turns it off.
//   Game::startGame("GameSceneFixSky");   // built by name through the class registry
#pragma once
#include <memory>
#include <string>

#include "engine/display/clip.h"
#include "game/LevelRef.h"

class GameSceneFixSky : public LevelRef {
  TOVU_CLASS(GameSceneFixSky)

 public:
  GameSceneFixSky();
  void onInit() override;

 private:
  bool bindScene();
  void onLevelTouch(engine::Event& e);
  void onUpperCloudTouch(engine::Event& e);
  void onFrontCloudTouch(engine::Event& e);
  void onFloodTimer();
  void startTrick();
  void onFrontCloudGone();
  void onHeroAtTap();
  void onTapClosed();
  void liftStone();
  void blockTap();
  void sinkStone();
  // An ending is under way: the trick's win stage, a loss by touch, or the flood.
  bool ending() const { return isOver || _flooded; }

  bool isOver = false;
  bool _flooded = false;
  int tianheID = -1;
  int dizhuID = -1;
  float _cloud2X = 0;  // the upper cloud's x at the start
  int _cloud2Listener = 0;
  int _cloud1Listener = 0;

  std::shared_ptr<engine::Clip> _scene;
  std::shared_ptr<engine::Clip> _bubble;
  // Children of the scene clip; they live as long as it does.
  engine::Clip* xiaotovu = nullptr;
  engine::Clip* stone = nullptr;
  engine::Clip* cloud1 = nullptr;
  engine::Clip* cloud2 = nullptr;
  engine::Clip* tap = nullptr;
  engine::Clip* water = nullptr;
};
