#include "game/level/GameSceneWater.h"
#include "game/level/SceneBinder.h"

#include <string>

#include "game/Game.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameSceneWater, "game.level.GameSceneWater")

namespace {

// Sound table ids (sound.xml).
constexpr int kDashui = 1;  // the flood
constexpr int kShenli = 2;  // the hero's divine power
constexpr int kStone = 3;   // the stone glowing
constexpr int kCry = 4;
constexpr int kLaugh = 5;   // the hero's sly laugh

constexpr float kSceneWidth = 605;
constexpr double kCastSeconds = 0.5;  // the casting pose before the miracle takes effect

}  // namespace

GameSceneWater::GameSceneWater()
    : LevelRef("GameSceneWater", {"GameSceneWater/tips.xml", "GameSceneWater/sound.xml",
                                  "GameSceneWater/sound/stone.mp3", "GameSceneWater/sound/shenli.mp3",
                                  "GameSceneWater/sound/dashui.mp3", "GameSceneWater/GameSceneWater.xml",
                                  "GameSceneWater/GameSceneWater.png", "GameSceneWater/GameSceneWater.bytes"}) {}

bool GameSceneWater::bindScene() {
  _scene = createClip("mc_bg");
  if (!_scene) {
    log("GameSceneWater 没有场景", "mc_bg");
    return false;
  }
  // Hung by the middle of its top edge at the top centre of the stage.
  _scene->setPivot(kSceneWidth / 2, 0);
  _scene->setTouchGroup(false);
  addChild(_scene);
  align(_scene.get(), std::nullopt, std::nullopt, 0);

  SceneBinder bind("GameSceneWater", _scene.get());
  xiaotovu = bind.clip("xiaotovu");
  water = bind.clip("water");
  lake = bind.clip("lake");
  stone = bind.clip("stone");
  b1 = bind.node("b1");
  b2 = bind.node("b2");
  return bind.complete();
}

void GameSceneWater::onInit() {
  createYellowBg();
  if (!bindScene()) {
    // Without its scene the level can only be lost to the flood, so it still ends.
    setTimeout(kFloodSeconds, [this] { gameOver(kTimeoutMessage); });
    return;
  }
  b1->setTouchable(false);
  b2->setTouchable(false);
  _scene->setChildIndex(b2, _scene->childIndex(stone));

  stone->gotoAndStop(0);
  stone->setTouchGroup(true);
  lake->gotoAndStop(0);
  lake->setTouchGroup(true);
  water->gotoAndStop(0);
  xiaotovu->gotoAndPlay("daiji");
  xiaotovu->setTouchGroup(true);

  addEventListener(events::kTouch, [this](Event& e) { onLevelTouch(e); });
  setTimeout(kFloodSeconds, [this] { onFloodTimer(); });
}

void GameSceneWater::onLevelTouch(Event& e) {
  const Touch* t = e.getTouch(this, TouchPhase::Ended);
  if (!t || !t->target) return;
  const std::string name = t->target->name().value_or("");
  log("点击", name);
  // A finger lifted after an ending began starts nothing more.
  if (isOver) return;
  if (name == "lake") lakeLoss();
  else if (name == "stone") stoneLoss();
  else if (name == "xiaotovu") openChannel();
}

void GameSceneWater::endInput() {
  isOver = true;
  setTouchable(false);
}

void GameSceneWater::castMiracle(const char* waterLabel) {
  xiaotovu->gotoAndStop("bian");
  if (waterLabel) water->gotoAndStop(waterLabel);
  playEffect(kShenli);
}

void GameSceneWater::waterBehindBank() {
  const int bank = _scene->childIndex(b2);
  if (bank >= 0) _scene->setChildIndex(water, bank);
}

void GameSceneWater::villageUnderWater(const char* message) {
  water->setOnEnd(nullptr);
  water->setLoop(true);
  water->gotoAndPlay("piao");
  xiaotovu->gotoAndPlay("cry");
  playEffect(kCry);
  setTimeout(3, [this, message] { gameOver(message); });
}

// ---- the time-out ---------------------------------------------------------------------------

void GameSceneWater::onFloodTimer() {
  if (isOver) return;
  // The flood is an ending too: a tilt of an open channel no longer drains it.
  endInput();
  water->setLoop(false);
  water->setOnEnd([this] { villageUnderWater(kTimeoutMessage); });
  water->gotoAndPlay("start");
  playEffect(kDashui);
  addScript(water, 10, [this] { waterBehindBank(); });
}

// ---- the lake: it overflows -------------------------------------------------------------------

void GameSceneWater::lakeLoss() {
  endInput();
  castMiracle("start2");
  setTimeout(kCastSeconds, [this] {
    xiaotovu->gotoAndStop(0);
    water->gotoAndPlay("start2");
    addScript(water, 85, [this] {
      water->stop();
      setTimeout(1, [this] { water->play(); });
    });
    addScript(water, 119, [this] { waterBehindBank(); });
    playEffect(kDashui);
    water->setLoop(false);
    water->setOnEnd([this] { villageUnderWater(kLakeMessage); });
  });
}

// ---- the stone: a pebble against the waves ------------------------------------------------------

void GameSceneWater::stoneLoss() {
  endInput();
  castMiracle(nullptr);
  stone->gotoAndStop("light");
  water->setVisible(false);  // the glowing stone draws the river it dams
  setTimeout(kCastSeconds, [this] {
    xiaotovu->gotoAndStop(0);
    stone->setLoop(false);
    stone->setOnEnd([this] { stoneGlowEnded(); });
    stone->gotoAndPlay("light");
    playEffect(kStone);
  });
}

void GameSceneWater::stoneGlowEnded() {
  stone->setOnEnd(nullptr);
  water->setVisible(true);
  stone->gotoAndStop(0);
  water->setOnEnd(nullptr);
  water->setLoop(false);
  water->gotoAndPlay(9);
  playEffect(kDashui);
  // The flood starts on the very frame that puts it behind the bank (frame 10). The stone ends
  // while the clips advance, so the water steps past that frame before any frame pass sees it:
  // it goes behind the bank now instead of by a frame script.
  waterBehindBank();
  addScript(water, 39, [this] { villageUnderWater(kStoneMessage); });
}

// ---- the hero: a new channel, then the tilt ----------------------------------------------------

void GameSceneWater::openChannel() {
  // Touches stay on and the flood still comes at ten seconds.
  castMiracle("start3");
  setTimeout(kCastSeconds, [this] {
    if (isOver) return;  // an ending that began meanwhile keeps the water
    xiaotovu->gotoAndStop(0);
    water->setLoop(false);
    water->setOnEnd([this] { channelOpened(); });
    water->gotoAndPlay("start3");
  });
}

void GameSceneWater::channelOpened() {
  water->setOnEnd(nullptr);
  if (isOver) return;
  _tiltArmed = true;
  setOnShaking([this](double x, double y, double z) { onTilt(x, y, z); });
}

void GameSceneWater::onTilt(double x, double, double) {
  if (isOver || !_tiltArmed || x <= kTiltX) return;
  setOnShaking(nullptr);
  _tiltArmed = false;
  endInput();
  drainFlood();
}

void GameSceneWater::drainFlood() {
  water->setLoop(false);
  water->setOnEnd([this] {
    water->setOnEnd(nullptr);
    xiaotovu->gotoAndPlay("happy");
    playEffect(kLaugh);
    setTimeout(2.5, [this] { gameWin(kWinMessage); });
  });
  water->gotoAndPlay("dao");
}
