#include "game/level/GameSceneFireAndWater.h"
#include "game/level/SceneBinder.h"
#include "game/level/Swipe.h"

#include <cmath>
#include <string>

#include "game/Game.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameSceneFireAndWater, "game.level.GameSceneFireAndWater")

namespace {

// Sound table ids (sound.xml).
constexpr int kJiayou = 1;     // the girls cheering
constexpr int kShao = 2;       // the water god burnt black
constexpr int kShuizhu = 3;    // the hero hit by the water jet
constexpr int kShow = 4;       // the officer's whistle
constexpr int kBeaten = 5;
constexpr int kLaugh = 6;      // the water god gloating
constexpr int kFire = 7;       // endless
constexpr int kWater = 8;      // endless, quiet

constexpr float kSceneTop = 63.7f;
constexpr int kFramesPerSecond = 60;

// A swipe: the finger rises more than 50 units, more up than sideways, and lifts within a second.
constexpr float kSwipeRise = 50;
constexpr int kSwipeFrames = 60;

constexpr double kBubbleSize = 22;

// Where the struck figure lands, and how far it and the water god sink.
constexpr float kFigureX = 205, kFigureY = 545;
constexpr float kPalmRise = 120, kPalmGap = 210;
constexpr float kPalmScale = 0.75f;
constexpr float kSink = 150;

// A touched node's name, or its parent's when it has none.
std::string touchName(const DisplayObject* target) {
  if (!target) return {};
  if (target->name() && !target->name()->empty()) return *target->name();
  const DisplayObject* p = target->parent();
  return p && p->name() ? *p->name() : std::string();
}

}  // namespace

GameSceneFireAndWater::GameSceneFireAndWater()
    : LevelRef("GameSceneFireAndWater",
               {"GameSceneFireAndWater/tips.xml", "GameSceneFireAndWater/sound.xml",
                "GameSceneFireAndWater/sound/shuizhu.mp3", "GameSceneFireAndWater/sound/show.mp3",
                "GameSceneFireAndWater/sound/shao.mp3", "GameSceneFireAndWater/sound/jiayou.mp3",
                "GameSceneFireAndWater/GameSceneFireAndWater.xml", "GameSceneFireAndWater/GameSceneFireAndWater.png",
                "GameSceneFireAndWater/GameSceneFireAndWater.bytes"}) {}

bool GameSceneFireAndWater::isUpSwipe(float dx, float dy, int frames) {
  return isUpStroke(-dy, dx, frames / 60.0, kSwipeRise, kSwipeFrames / 60.0);
}

bool GameSceneFireAndWater::bindScene() {
  _scene = createSprite("spr_game");
  if (!_scene) {
    log("GameSceneFireAndWater 没有场景", "spr_game");
    return false;
  }
  addChild(_scene);
  const Rect b = _scene->localBounds();
  _scene->setPivot(b.x + b.width / 2, b.y);
  align(_scene.get(), std::nullopt, std::nullopt, kSceneTop);

  SceneBinder bind("GameSceneFireAndWater", _scene.get());
  man = bind.clip("man");
  boy = bind.clip("boy");
  girl = bind.clip("girl");
  wss = bind.clip("wss");
  jing = bind.clip("jing");
  manRect = bind.node("manRect");
  boyRect = bind.node("boyRect");
  _ready = bind.complete();
  return _ready;
}

void GameSceneFireAndWater::onInit() {
  createYellowBg();
  // Without its scene the level still ends: the count runs and the officer's loss comes.
  if (!bindScene()) return;

  man->gotoAndPlay("normal");
  boy->gotoAndPlay("normal");
  girl->gotoAndStop("normal");
  jing->gotoAndStop("normal");
  jing->setTouchGroup(true);  // any part of the sign reports the sign
  wss->gotoAndStop("move");
  wss->setVisible(false);

  normalSound1 = playEffect(kFire);
  normalSound2 = playEffect(kWater);

  addEventListener(events::kTouch, [this](Event& e) { onLevelTouch(e); });
}

void GameSceneFireAndWater::onFrame() {
  LevelRef::onFrame();
  if (isOver) return;
  ++curFrame;
  if (curFrame / kFramesPerSecond >= timeLimit) officerComes();
}

void GameSceneFireAndWater::onLevelTouch(Event& e) {
  const Touch* t = e.touch;
  if (!t || isOver) return;
  switch (t->phase) {
    case TouchPhase::Began: {
      const std::string name = touchName(t->target);
      if (name == "manRect" || name == "boyRect") {
        waterGodWins();
      } else if (name == "jing") {
        // The swipe belongs to this finger; other fingers leave it alone.
        beganTouchName = name;
        moveYLength = 0;
        _swipeId = t->id;
        _swipeStart = t->global;
        _swipeFrame = gameTimeMath;
      }
      break;
    }
    case TouchPhase::Moved:
      if (t->id == _swipeId) moveYLength += t->global.y - t->previousGlobal.y;
      break;
    case TouchPhase::Ended:
      if (t->id != _swipeId) break;
      _swipeId = -1;
      if (isUpSwipe(t->global.x - _swipeStart.x, t->global.y - _swipeStart.y, gameTimeMath - _swipeFrame))
        pullSign();
      break;
    case TouchPhase::Stationary:
      break;
  }
}

void GameSceneFireAndWater::stopEndlessSounds() {
  removeSoundFormID(normalSound1);
  removeSoundFormID(normalSound2);
}

// ---- the win -------------------------------------------------------------------------------

void GameSceneFireAndWater::pullSign() {
  isOver = true;
  jing->gotoAndPlay("ba");
  addScript(jing, 29, [this] {
    removeScript(jing);
    // Thrown over the fighters: in front of them from here on.
    const int i = _scene->childIndex(manRect);
    if (i >= 0) _scene->setChildIndex(jing, i);
    setTimeout(0.5, [this] { cheer(); });
  });
}

void GameSceneFireAndWater::cheer() {
  girl->gotoAndPlay("happy");
  playEffect(kJiayou);
  setTimeout(1, [this] {
    boy->setVisible(false);  // the hero's clip shows him from now on
    man->gotoAndPlay("getOil");
    addScript(man, 82, [this] {
      removeScript(man);
      man->gotoAndPlay("addOil");
      setTimeout(1, [this] {
        man->gotoAndPlay("powerUp");
        playEffect(kShao);
        stopEndlessSounds();
        setTimeout(3, [this] { gameWin(kWinMessage); });
      });
    });
  });
}

// ---- a fighter touched -----------------------------------------------------------------------

void GameSceneFireAndWater::waterGodWins() {
  isOver = true;
  man->setVisible(false);  // the water god's clip shows him from now on
  boy->gotoAndPlay("powerUp");
  setTimeout(2.6, [this] {
    boy->gotoAndPlay("powerUp2");
    playEffect(kShuizhu);
    stopEndlessSounds();
    setTimeout(2, [this] {
      boy->gotoAndPlay("ko");
      playEffect(kLaugh);
      setTimeout(2, [this] { gameOver(kFighterMessage); });
    });
  });
}

// ---- time up ---------------------------------------------------------------------------------

void GameSceneFireAndWater::officerComes() {
  isOver = true;
  if (!_ready) {
    gameOver(kOfficerMessage);
    return;
  }
  wss->setVisible(true);
  wss->gotoAndPlay("move");
  playEffect(kShow);
  addScript(wss, 63, [this] { officerScolds(); });
  addScript(wss, 110, [this] { setTimeout(1, [this] { fightersBeaten(); }); });
}

void GameSceneFireAndWater::officerScolds() {
  _bubble = createDialog("orange", kOfficerBubble, kBubbleSize, true);
  if (_bubble) {
    _bubble->setPosition(wss->x() - _bubble->width(), wss->y());
    _scene->addChild(_bubble);
  }
  setTimeout(2, [this] {
    if (_bubble) _bubble->removeFromParent(true);
    _bubble.reset();
    wss->gotoAndPlay("down");
  });
}

void GameSceneFireAndWater::fightersBeaten() {
  stopEndlessSounds();
  playEffect(kBeaten);
  man->setVisible(false);
  boy->gotoAndStop("die");
  auto figure = createCommonImg("manDie");
  if (!figure) {
    // No common art: the water god sinks alone and the level still ends.
    animate(boy->self(), 1.8, {{"y", boy->y() + kSink}});
    setTimeout(1.8, [this] { gameOver(kOfficerMessage); });
    return;
  }
  figure->setPosition(kFigureX, kFigureY);
  figure->setScale(1);
  _scene->addChild(figure);
  auto left = createCommonImg("left");
  auto right = createCommonImg("right");
  if (left) {
    left->setPosition(figure->x(), figure->y() - kPalmRise);
    left->setScale(kPalmScale);
    _scene->addChild(left);
  }
  if (right) {
    right->setPosition(figure->x() + kPalmGap, figure->y() - kPalmRise);
    right->setScale(kPalmScale);
    _scene->addChild(right);
  }
  // The figure on top of the palms, the water god on top of the figure.
  _scene->setChildIndex(figure.get(), _scene->numChildren() - 1);
  _scene->setChildIndex(boy, _scene->numChildren() - 1);
  animate(boy->self(), 1.8, {{"y", boy->y() + kSink}});
  auto fall = animate(figure, 1.8, {{"y", figure->y() + kSink}});
  if (fall) fall->setOnComplete(guard([this] { gameOver(kOfficerMessage); }));
}
