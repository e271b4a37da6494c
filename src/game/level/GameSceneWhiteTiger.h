// Level "White tiger cave": the hero, the White Tiger with the kingly mark on its forehead, a
// vine and a foxtail grass. The vine, the whiskers and the grass each end in a loss; rubbing the
// mark away turns the tiger into a cat, and then the grass lures it off so the hero walks out.
// Built by the hub by name ("game.level.GameSceneWhiteTiger"); everything happens in onInit
// and the touch handler on the scene sprite.
#pragma once
#include <memory>
#include <string>

#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "game/LevelRef.h"

class GameSceneWhiteTiger : public LevelRef {
  TOVU_CLASS(GameSceneWhiteTiger)

 public:
  GameSceneWhiteTiger();
  void onInit() override;

  const std::string gameOverString1 = "掉下来，还想爬上去？~";
  const std::string gameOverString2 = "台风级喷嚏！";
  const std::string gameOverString3 = "老虎的胡须——拔不得！";
  const std::string gameWinString = "喂喂，给我站住，怎么说我也是只老虎，尊重一下我好吗！";

  // For tests and tools: the rubbed opacity of the mark and the two state flags.
  double logoOpacity() const { return _logoAlpha; }
  bool isCat() const { return _isCat; }
  bool isGameOver() const { return _isGameOver; }

 private:
  void onSceneTouch(engine::Event& e);
  void rubLogo();
  void setLogoOpacity(double a);
  void turnIntoCat();
  void smokePuff(float x, float y);
  void vineLoss();
  void whiskersLoss();
  void sneezeLoss();
  void win();
  // Tweens `node` linearly, then runs `then` while the level is still alive.
  void tweenThen(engine::DisplayObject* node, double time, const TweenObj& to, std::function<void()> then = {});

  std::shared_ptr<engine::Sprite> _scene;
  engine::Clip* tovu = nullptr;
  engine::Clip* tiger = nullptr;
  engine::Image* hu = nullptr;
  engine::Image* logo = nullptr;
  engine::Image* cao = nullptr;
  engine::Image* teng2 = nullptr;
  engine::Image* teng1 = nullptr;
  engine::DisplayObject* cao1 = nullptr;
  std::shared_ptr<engine::Clip> _dialog;

  bool _isGameOver = false;
  bool _islogo = false;
  bool _isCat = false;
  // Kept in double precision: 90 moves take it from 1 to just under 0.1.
  double _logoAlpha = 1;
};
