#include "game/level/GameSceneShotSun.h"

#include <utility>

#include "engine/display/text_field.h"
#include "game/Game.h"
#include "game/level/SceneBinder.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameSceneShotSun, "game.level.GameSceneShotSun")

namespace {

// Sound table ids (sound.xml).
constexpr int kArrow = 1;
constexpr int kSneak = 2;
constexpr int kGunshot = 3;
constexpr int kFlee = 4;
constexpr int kBurn = 5;
constexpr int kSoar = 6;
constexpr int kCry = 7;
constexpr int kSteps = 8;
constexpr int kImpLaugh = 9;
constexpr int kExplosion = 10;

constexpr float kSceneWidth = 605;

}  // namespace

GameSceneShotSun::GameSceneShotSun()
    : LevelRef("GameSceneShotSun",
               {"GameSceneShotSun/tips.xml", "GameSceneShotSun/sound.xml", "GameSceneShotSun/sound/sky.mp3",
                "GameSceneShotSun/sound/shao.mp3", "GameSceneShotSun/sound/run.mp3",
                "GameSceneShotSun/sound/qiang.mp3", "GameSceneShotSun/sound/liu.mp3",
                "GameSceneShotSun/sound/jian.mp3", "GameSceneShotSun/GameSceneShotSun.xml",
                "GameSceneShotSun/GameSceneShotSun.png", "GameSceneShotSun/GameSceneShotSun.bytes"}) {}

bool GameSceneShotSun::bindScene() {
  _scene = createClip("mc_bg");
  if (!_scene) {
    log("后羿射日：没有场景 mc_bg");
    return false;
  }
  _scene->setTouchGroup(false);  // the scene's children answer by their own names
  addChild(_scene);
  // The scene is drawn 605 units wide from x 0: its middle goes to the middle of the stage.
  _scene->setPivot(kSceneWidth / 2, 0);
  align(_scene.get(), std::nullopt, std::nullopt, 0.0);

  SceneBinder bind("后羿射日", _scene.get());
  sun = bind.clip("sun");
  for (int n = 1; n <= 9; ++n) suns[n - 1] = bind.clip("sun" + std::to_string(n));
  rocket = bind.clip("rocket");
  bow = bind.clip("bow");
  gun = bind.clip("gun");
  xiaotovu = bind.clip("xiaotovu");
  return bind.complete();
}

void GameSceneShotSun::onInit() {
  createYellowBg();
  // Without its pieces the scene cannot be played; the HUD still leads out.
  if (!bindScene()) return;

  sun->gotoAndPlay("daiji");
  sun->setTouchGroup(true);
  for (Clip* s : suns) {
    s->gotoAndPlay("daiji");
    s->setTouchGroup(true);
  }
  for (Clip* weapon : {rocket, bow, gun}) {
    weapon->gotoAndStop(0);
    weapon->setTouchGroup(true);
  }
  xiaotovu->gotoAndPlay("daiji");
  xiaotovu->setTouchGroup(true);

  _opening = createDialog("green", kOpening, 18, true);
  if (_opening) {
    _opening->setPosition(xiaotovu->x() + xiaotovu->width(), xiaotovu->y() - xiaotovu->height() / 4);
    _opening->setTouchable(false);
    _scene->addChild(_opening);
  }
  setTimeout(2, [this] {
    if (_opening) _opening->setVisible(false);
    _listening = !_acting;
    addEventListener(events::kTouch, [this](Event& e) { onLevelTouch(e); });
  });
  // The swipe answers from the start, before the weapons do.
  sun->addEventListener(events::kTouch, [this](Event& e) { onSunTouch(e); });
}

void GameSceneShotSun::onSunTouch(Event& e) {
  const Touch* t = e.getTouch(sun);
  if (!t || _acting) return;
  if (_swipe.feed(*t, Game::app ? Game::app->ticks() : 0)) slipAway();
}

void GameSceneShotSun::onLevelTouch(Event& e) {
  const Touch* t = e.getTouch(this, TouchPhase::Ended);
  if (!t || !t->target) return;
  log("点击", t->target->name());
  // A finger lifted after an ending began must not start a second one.
  if (!_listening) return;
  const std::string name = t->target->name().value_or("");
  if (name == "bow") bowLoss();
  else if (name == "gun") gunLoss();
  else if (name == "rocket") rocketLoss();
}

void GameSceneShotSun::beginEnding() {
  _acting = true;
  _listening = false;
  setTouchable(false);
  sun->removeEventListeners(events::kTouch);
}

void GameSceneShotSun::playOnce(Clip* clip, const char* label, std::function<void()> then) {
  clip->setLoop(false);
  clip->setOnEnd([clip, then = std::move(then)] {
    clip->setOnEnd(nullptr);
    if (then) then();
  });
  clip->gotoAndPlay(label);
}

void GameSceneShotSun::playLooping(Clip* clip, const char* label) {
  clip->setOnEnd(nullptr);
  clip->setLoop(true);
  clip->gotoAndPlay(label);
}

// The main sun says it will slack off and slips away to the right; the rocket takes the other
// nine, and it comes back alone.
void GameSceneShotSun::slipAway() {
  beginEnding();
  if (_opening) _opening->setVisible(false);
  _sunBubble = createDialog("orange", kSlackOff, 22, true);
  if (_sunBubble) {
    _sunBubble->setPosition(sun->x() - sun->width(), sun->y() - sun->height() / 4);
    _sunBubble->setTouchable(false);
    _scene->addChild(_sunBubble);
  }
  setTimeout(2, [this] {
    if (_sunBubble) _sunBubble->setVisible(false);
    playEffect(kSneak);
    playOnce(sun, "move", [this] {
      fireRocket([this] {
        setTimeout(0.1, [this] {
          for (Clip* s : suns) s->setVisible(false);
          // It comes back in front of the smoke the rocket left.
          toTop(sun);
          playEffect(kSneak);
          playOnce(sun, "back", [this] {
            if (_sunBubble) {
              toTop(_sunBubble.get());
              if (auto* word = _sunBubble->childByName<TextField>("word")) word->setText(kWhereTo);
              _sunBubble->setVisible(true);
            }
            setTimeout(3, [this] { gameWin(kWinMessage); });
          });
        });
      });
    });
  });
}

void GameSceneShotSun::toTop(DisplayObject* node) { _scene->setChildIndex(node, _scene->numChildren() - 1); }

void GameSceneShotSun::fireRocket(std::function<void()> then) {
  playEffect(kImpLaugh);
  playOnce(xiaotovu, "fire", [this, then = std::move(then)]() mutable {
    setTimeout(0.5, [this, then = std::move(then)]() mutable {
      playLooping(xiaotovu, "happy");
      addScript(rocket, 25, [this] { playEffect(kSoar); });
      addScript(rocket, 55, [this] { playEffect(kExplosion); });
      playOnce(rocket, "fire", std::move(then));
    });
  });
}

// The arrow only makes one sun blaze up; its heat burns the hero to ash.
void GameSceneShotSun::bowLoss() {
  beginEnding();
  addScript(xiaotovu, 380, [this] { bow->setVisible(false); });
  addScript(xiaotovu, 410, [this] { playEffect(kArrow); });
  playEffect(kSteps);
  playOnce(xiaotovu, "bow", [this] {
    Clip* sun6 = otherSun(6);
    playOnce(sun6, "light", [this, sun6] { playLooping(sun6, "daiji"); });
    playEffect(kBurn);
    playOnce(xiaotovu, "stop", [this] {
      playLooping(xiaotovu, "cry3");
      playEffect(kCry);
      setTimeout(2.5, [this] { gameOver(kBowMessage); });
    });
  });
}

// The shot hits the main sun, and the whole lot flee the sky.
void GameSceneShotSun::gunLoss() {
  beginEnding();
  addScript(xiaotovu, 211, [this] { gun->setVisible(false); });
  addScript(xiaotovu, 270, [this] { playEffect(kGunshot); });
  playOnce(xiaotovu, "shot", [this] {
    playOnce(sun, "die", [this] {
      sun->setVisible(false);
      Clip* sun1 = otherSun(1);
      // "sun1" draws the flight of the others: two of them from the start, the rest from 40.
      addScript(sun1, 40, [this] {
        for (int n : {2, 3, 4, 5, 6, 8, 9}) otherSun(n)->setVisible(false);
      });
      playEffect(kFlee);
      playOnce(sun1, "run", [this] {
        playLooping(xiaotovu, "cry2");
        playEffect(kCry);
        setTimeout(3, [this] { gameOver(kGunMessage); });
      });
      otherSun(5)->setVisible(false);
      otherSun(7)->setVisible(false);
    });
  });
}

// The rocket blows up all ten suns, the main one with them.
void GameSceneShotSun::rocketLoss() {
  beginEnding();
  fireRocket([this] {
    setTimeout(0.1, [this] {
      sun->setVisible(false);
      for (Clip* s : suns) s->setVisible(false);
      playLooping(xiaotovu, "cry1");
      playEffect(kCry);
      setTimeout(3, [this] { gameOver(kRocketMessage); });
    });
  });
}
