/*
 * Runs one puzzle level as chains of clip-end handlers, frame scripts and timers over the children
 * of a single scene clip. onInit binds the pieces, then starts the touch listeners and the flood
 * timer, which race each other. A touch on the boulder or the tap, the timer, or two cloud swipes
 * in the right order lead to an ending. isOver or _flooded is set as an ending begins, before its
 * first delay, and the other paths test them so that a second ending cannot start on top of it.
 * The sound ids are kept so that a later step can stop what an earlier one started.
 */
#include "game/level/GameSceneFixSky.h"
#include "game/level/SceneBinder.h"

#include <string>
#include <vector>

#include "game/Game.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameSceneFixSky, "game.level.GameSceneFixSky")

namespace {

// Sound table ids (sound.xml).
constexpr int kDizhu = 1;     // the hero holding the water back
constexpr int kHead = 2;      // the tap
constexpr int kManli = 3;     // brute force
constexpr int kTianhe = 4;    // the river in the sky, running
constexpr int kWater = 5;     // the flood
constexpr int kCry = 6;
constexpr int kSplash = 7;    // falling into water
constexpr int kShout = 8;
constexpr int kLaugh = 9;

constexpr float kSceneWidth = 605;
constexpr double kFloodSeconds = 15;
constexpr float kUnlockDistance = 100;  // the upper cloud must travel further right than this

const char* const kFloodMessage = "天都要塌了，你竟然无动于衷！";
const char* const kStoneMessage = "这么虚，不单要补天还要补下肾才行！";
const char* const kTapMessage = "来，先洗个澡！";
const char* const kWinMessage = "浪费水可是会导致世界末日的！";

}  // namespace

GameSceneFixSky::GameSceneFixSky()
    : LevelRef("GameSceneFixSky",
               {"GameSceneFixSky/tips.xml", "GameSceneFixSky/sound.xml", "GameSceneFixSky/sound/water.mp3",
                "GameSceneFixSky/sound/tianhe.mp3", "GameSceneFixSky/sound/manli.mp3",
                "GameSceneFixSky/sound/head.mp3", "GameSceneFixSky/sound/dizhu.mp3",
                "GameSceneFixSky/GameSceneFixSky.xml", "GameSceneFixSky/GameSceneFixSky.png",
                "GameSceneFixSky/GameSceneFixSky.bytes"}) {}

bool GameSceneFixSky::bindScene() {
  _scene = createClip("mc_bg");
  if (!_scene) {
    log("GameSceneFixSky 没有场景", "mc_bg");
    return false;
  }
  _scene->setY(0);
  align(_scene.get(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, -kSceneWidth / 2, std::nullopt);
  addChild(_scene);
  SceneBinder bind("GameSceneFixSky", _scene.get());
  xiaotovu = bind.clip("xiaotovu");
  stone = bind.clip("stone");
  cloud1 = bind.clip("cloud1");
  cloud2 = bind.clip("cloud2");
  tap = bind.clip("tap");
  water = bind.clip("water");
  return bind.complete();
}

void GameSceneFixSky::onInit() {
  createGreenBg();
  if (!bindScene()) {
    // Without its scene the level can only be lost to the flood, so it still ends.
    setTimeout(kFloodSeconds, [this] { gameOver(kFloodMessage); });
    // Some of the pieces may be null here, so no listener or animation is set up on them.
    return;
  }

  xiaotovu->gotoAndPlay("daiji");
  cloud1->gotoAndStop(0);
  // The front cloud ignores touches until onUpperCloudTouch has seen the upper cloud dragged far
  // enough; this fixes the order of the two swipes.
  cloud1->setTouchable(false);
  tap->gotoAndPlay("daiji");
  tap->setTouchGroup(true);
  stone->setTouchGroup(true);  // touches on any part of the boulder report the boulder
  water->gotoAndPlay("daiji");

  tianheID = playEffect(kTianhe);

  addEventListener(events::kTouch, [this](Event& e) { onLevelTouch(e); });
  // This timer is not cancelled when another ending begins; onFloodTimer tests isOver and does
  // nothing in that case.
  setTimeout(kFloodSeconds, [this] { onFloodTimer(); });

  _cloud2X = cloud2->x();
  _cloud2Listener = cloud2->addEventListener(events::kTouch, [this](Event& e) { onUpperCloudTouch(e); });
  _cloud1Listener = cloud1->addEventListener(events::kTouch, [this](Event& e) { onFrontCloudTouch(e); });
}

void GameSceneFixSky::onFloodTimer() {
  if (isOver) return;
  _flooded = true;
  setTouchable(false);
  water->gotoAndPlay("full");
  removeSoundFormID(tianheID);
  playEffect(kWater);
  sinkStone();
  xiaotovu->gotoAndPlay("cry");
  playEffect(kCry);
  setTimeout(2, [this] { gameOver(kFloodMessage); });
}

// The boulder goes just below the water, so the flood covers it.
void GameSceneFixSky::sinkStone() {
  // The target index counts the list with the stone already taken out. With the water at 3 and the
  // stone at 5, the stone goes to 3 and pushes the water up to 4. With the stone at 1, taking it
  // out drops the water to 2, so w - 1 = 2 puts the stone just below it again.
  int w = _scene->childIndex(water), s = _scene->childIndex(stone);
  if (w < 0 || s < 0) return;
  _scene->setChildIndex(stone, s > w ? w : w - 1);
}

void GameSceneFixSky::onUpperCloudTouch(Event& e) {
  const Touch* t = e.getTouch(cloud2, TouchPhase::Moved);
  if (!t) return;
  const float dx = t->global.x - t->previousGlobal.x;
  if (dx < 0) return;
  // The distance is tested before the cloud moves, so the unlock comes one event after the limit
  // is passed. From a start of 200, a cloud at 295 dragged by 10 goes to 305; the next event that
  // is not leftward finds 105 > 100, frees the front cloud and leaves this one where it is.
  if (cloud2->x() - _cloud2X > kUnlockDistance) {
    cloud2->removeEventListener(events::kTouch, _cloud2Listener);
    cloud2->setTouchable(false);
    cloud1->setTouchable(true);
    return;
  }
  cloud2->setX(cloud2->x() + dx);
}

void GameSceneFixSky::onFrontCloudTouch(Event& e) {
  const Touch* t = e.getTouch(cloud1, TouchPhase::Moved);
  if (!t || !cloud1->touchable() || ending()) return;
  // A finger that rests or moves left is ignored. The first step to the right is enough, and the
  // listener goes before the trick starts, so the trick starts once.
  if (t->global.x - t->previousGlobal.x <= 0) return;
  cloud1->removeEventListener(events::kTouch, _cloud1Listener);
  startTrick();
}

void GameSceneFixSky::startTrick() {
  // Cloud and tap play side by side, but only the cloud's end carries the trick on. isOver is
  // still false meanwhile, so the flood or a touch on the boulder or the tap can still take the
  // level.
  cloud1->setLoop(false);
  cloud1->setOnEnd([this] {
    cloud1->setOnEnd(nullptr);
    onFrontCloudGone();
  });
  cloud1->gotoAndPlay("move");
  tap->setLoop(false);
  tap->setOnEnd([this] {
    tap->setOnEnd(nullptr);
    tap->setLoop(true);
    tap->gotoAndPlay("daiji2");
  });
  tap->gotoAndPlay("move");
}

void GameSceneFixSky::onFrontCloudGone() {
  // A loss that began while the cloud was blowing away keeps the hero; the win waits for none.
  if (ending()) return;
  // From here on the flood timer finds the level decided and does nothing.
  isOver = true;
  setTouchable(false);
  xiaotovu->gotoAndStop(0);
  _bubble = createDialog("green", "蛇精病啊，哪个神仙家的水龙头没关好！", 22, true);
  if (_bubble) {
    // The bubble sits to the right of the hero, half his height up: at (100, 400) with a size of
    // 80 by 120 it goes to (180, 340).
    _bubble->setPosition(xiaotovu->x() + xiaotovu->width(), xiaotovu->y() - xiaotovu->height() / 2);
    _scene->addChild(_bubble);
  }
  setTimeout(2, [this] {
    if (_bubble) _bubble->setVisible(false);
    xiaotovu->setLoop(false);
    xiaotovu->setOnEnd([this] { onHeroAtTap(); });
    xiaotovu->gotoAndPlay("fly");
  });
}

void GameSceneFixSky::onHeroAtTap() {
  xiaotovu->setLoop(true);
  xiaotovu->setOnEnd([] {});
  // The hero loops this pose for as long as the tap takes to close; the tap's end, not his, leads
  // to the win, and onTapClosed stops him.
  xiaotovu->gotoAndPlay("close");
  tap->setLoop(false);
  tap->setOnEnd([this] { onTapClosed(); });
  tap->gotoAndPlay("close");
  removeSoundFormID(tianheID);
  playEffect(kHead);
}

void GameSceneFixSky::onTapClosed() {
  tap->setOnEnd(nullptr);
  xiaotovu->stop();
  playEffect(kLaugh);
  setTimeout(2, [this] { gameWin(kWinMessage); });
}

// Acts when the finger lifts, on the name of what it touched; an unnamed target gives an empty
// name and matches nothing.
void GameSceneFixSky::onLevelTouch(Event& e) {
  const Touch* t = e.getTouch(this, TouchPhase::Ended);
  if (!t || !t->target) return;
  const std::string name = t->target->name().value_or("");
  log("点击", t->target->name());
  // A touch held down while an ending began must not start a second one.
  if (ending()) return;
  if (name == "stone") liftStone();
  else if (name == "tap") blockTap();
}

void GameSceneFixSky::liftStone() {
  setTouchable(false);
  isOver = true;
  xiaotovu->setLoop(false);
  // The three scripts tie the boulder's vanishing and the sounds to frames of the hero's clip, so
  // they stay in step with the flight. A change to that animation means new frame numbers here.
  addScript(xiaotovu, 182, [this] {
    stone->setVisible(false);
    playEffect(kManli);
  });
  addScript(xiaotovu, 275, [this] { playEffect(kShout); });
  addScript(xiaotovu, 315, [this] { playEffect(kSplash); });
  xiaotovu->setOnEnd([this] {
    xiaotovu->setLoop(true);
    xiaotovu->setOnEnd([] {});
    xiaotovu->gotoAndPlay("help");
    water->gotoAndPlay("full");
    removeSoundFormID(tianheID);
    playEffect(kWater);
    setTimeout(3, [this] { gameOver(kStoneMessage); });
  });
  xiaotovu->gotoAndPlay("fly2");
}

// Two clips run in turn: the hero's flight ends and hides him, then the tap's "dang" plays in his
// place. When that ends the flood rises 0.2 s later, and the loss follows 2 s after that.
void GameSceneFixSky::blockTap() {
  setTouchable(false);
  isOver = true;
  xiaotovu->setLoop(false);
  xiaotovu->setOnEnd([this] {
    xiaotovu->setOnEnd(nullptr);
    xiaotovu->setVisible(false);
    tap->setLoop(false);
    tap->setOnEnd([this] {
      tap->setOnEnd(nullptr);
      playEffect(kSplash);
      removeSoundFormID(dizhuID);
      setTimeout(0.2, [this] {
        water->gotoAndPlay("full");
        playEffect(kWater);
        sinkStone();
        tap->setLoop(true);
        tap->setOnEnd([] {});
        tap->gotoAndPlay("daiji");
        setTimeout(2, [this] { gameOver(kTapMessage); });
      });
    });
    tap->gotoAndPlay("dang");
    removeSoundFormID(tianheID);
    // The id is kept because the sound is stopped in the tap's end handler, set above.
    dizhuID = playEffect(kDizhu);
  });
  xiaotovu->gotoAndPlay("fly3");
}
