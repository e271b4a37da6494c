#include "game/level/GameSceneHelpMother.h"

#include "game/level/SceneBinder.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameSceneHelpMother, "game.level.GameSceneHelpMother")

namespace {

// Sound table ids (sound.xml).
constexpr int kDrawSword = 1;
constexpr int kTiedUp = 2;
constexpr int kGodAppears = 3;
constexpr int kDivineStrength = 4;
constexpr int kHurt = 5;
constexpr int kSplash = 6;
constexpr int kLaughter = 7;
constexpr int kAnger = 8;

constexpr float kSceneWidth = 605;
// The hero holds still in front of the river god for this long.
constexpr double kGiftPauseSeconds = 1.5;

}  // namespace

GameSceneHelpMother::GameSceneHelpMother()
    : LevelRef("GameSceneHelpMother",
               {"GameSceneHelpMother/tips.xml", "GameSceneHelpMother/sound.xml",
                "GameSceneHelpMother/sound/shenli.mp3", "GameSceneHelpMother/sound/shen.mp3",
                "GameSceneHelpMother/sound/kun.mp3", "GameSceneHelpMother/sound/jian.mp3",
                "GameSceneHelpMother/GameSceneHelpMother.xml", "GameSceneHelpMother/GameSceneHelpMother.png",
                "GameSceneHelpMother/GameSceneHelpMother.bytes"}) {}

bool GameSceneHelpMother::bindScene() {
  _scene = createClip("mc_bg");
  if (!_scene) {
    log("劈山救母：没有场景 mc_bg");
    return false;
  }
  _scene->setTouchGroup(false);  // the scene's children answer touches separately
  addChild(_scene);
  // The scene is drawn 605 units wide from x 0: its middle goes to the middle of the stage.
  _scene->setPivot(kSceneWidth / 2, 0);
  align(_scene.get(), std::nullopt, std::nullopt, 0.0);

  SceneBinder bind("劈山救母", _scene.get());
  xiaotovu = bind.clip("xiaotovu");
  fuzi = bind.clip("fuzi");
  man = bind.clip("man");
  wuya = bind.clip("wuya");
  line = bind.clip("line");
  hill = bind.clip("hill");
  mother = bind.clip("mother");
  reiver = bind.node("reiver");
  jian = bind.node("jian");
  return bind.complete();
}

void GameSceneHelpMother::onInit() {
  createGreenBg();
  // Without its pieces the scene cannot be played; the HUD still leads out.
  if (!bindScene()) return;

  for (Clip* c : {xiaotovu, fuzi, man, wuya, line, mother}) c->gotoAndPlay("daiji");
  hill->gotoAndStop(0);
  xiaotovu->setTouchGroup(true);
  line->setTouchGroup(true);
  fuzi->setTouchGroup(true);  // the axe is dragged by any part of it
  wuya->setTouchable(false);
  reiver->setTouchable(false);
  axeX = fuzi->x();
  axeY = fuzi->y();

  _listening = true;
  addEventListener(events::kTouch, [this](Event& e) { onLevelTouch(e); });
  setDragEvent(fuzi->self(), [this](DisplayObject*) { onAxeDropped(); });
}

void GameSceneHelpMother::onLevelTouch(Event& e) {
  const Touch* t = e.getTouch(this, TouchPhase::Ended);
  if (!t || !t->target) return;
  log("点击", t->target->name());
  // A finger lifted after an ending began must not start a second one.
  if (!_listening) return;
  const std::string name = t->target->name().value_or("");
  if (name == "xiaotovu") attackGuard();
  else if (name == "jian") drawSword();
  else if (name == "line") grabRope();
}

void GameSceneHelpMother::onAxeDropped() {
  if (!_listening) return;
  if (hitObjects(fuzi, reiver)) trick();
  else fuzi->setPosition(axeX, axeY);
}

void GameSceneHelpMother::beginEnding() {
  _listening = false;
  setTouchable(false);
  removeDragEvent(fuzi);
  fuzi->setVisible(false);
}

void GameSceneHelpMother::guardGloats(const char* message) {
  man->setLoop(true);
  man->setOnEnd([] {});
  man->gotoAndPlay("happy");
  setTimeout(2, [this, message] { gameOver(message); });
}

// The axe sinks; the river god rises and hands the hero a golden one, which splits the mountain.
void GameSceneHelpMother::trick() {
  beginEnding();
  playEffect(kSplash);
  xiaotovu->setLoop(false);
  xiaotovu->gotoAndPlay("win");
  addScript(xiaotovu, 38, [this] { playEffect(kGodAppears); });
  addScript(xiaotovu, 98, [this] {
    xiaotovu->stop();
    setTimeout(kGiftPauseSeconds, [this] { xiaotovu->play(); });
  });
  addScript(xiaotovu, 148, [this] { playEffect(kDivineStrength); });
  addScript(xiaotovu, 168, [this] {
    hill->gotoAndStop(1);
    mother->gotoAndPlay("happy");
    man->setVisible(false);
  });
  xiaotovu->setOnEnd([this] {
    xiaotovu->setLoop(true);
    xiaotovu->setOnEnd(nullptr);
    xiaotovu->gotoAndPlay("happy");
    playEffect(kLaughter);
    setTimeout(3, [this] { gameWin(kWinMessage); });
  });
}

// The hero punches the guard; the guard's spear is the longer arm.
void GameSceneHelpMother::attackGuard() {
  beginEnding();
  xiaotovu->setLoop(false);
  xiaotovu->gotoAndPlay("hit");
  playEffect(kAnger);
  xiaotovu->setOnEnd([this] {
    xiaotovu->setOnEnd(nullptr);
    man->setLoop(false);
    man->gotoAndPlay("attack");
    man->setOnEnd([this] {
      man->setOnEnd(nullptr);
      addScript(xiaotovu, 294, [this] { playEffect(kHurt); });
      xiaotovu->gotoAndPlay("die");
      xiaotovu->setOnEnd([this] {
        xiaotovu->setOnEnd(nullptr);
        guardGloats(kGuardMessage);
      });
    });
  });
}

// The hero pulls the sword from the ground and holds it up; the guard cuts him down.
void GameSceneHelpMother::drawSword() {
  beginEnding();
  xiaotovu->setLoop(false);
  xiaotovu->gotoAndPlay("bajian");
  addScript(xiaotovu, 414, [this] { playEffect(kDrawSword); });
  xiaotovu->setOnEnd([this] {
    xiaotovu->setOnEnd(nullptr);
    jian->setVisible(false);
    setTimeout(1, [this] {
      man->setLoop(false);
      man->gotoAndPlay("attack2");
      man->setOnEnd([this] {
        man->setOnEnd(nullptr);
        xiaotovu->gotoAndStop("die2");
        playEffect(kHurt);
        setTimeout(0.5, [this] { guardGloats(kSwordMessage); });
      });
    });
  });
}

// The hero leaps at the rope: it is a snare, and he ends up hanging from the branch.
void GameSceneHelpMother::grabRope() {
  beginEnding();
  xiaotovu->gotoAndPlay("fly");
  xiaotovu->setLoop(false);
  addScript(xiaotovu, 455, [this] {
    line->gotoAndStop(1);
    playEffect(kLaughter);
  });
  xiaotovu->setOnEnd([this] {
    xiaotovu->setOnEnd(nullptr);
    line->setVisible(false);
    xiaotovu->setLoop(true);
    xiaotovu->setOnEnd([] {});
    xiaotovu->gotoAndPlay("betrapped");
    playEffect(kTiedUp);
    setTimeout(2, [this] { gameOver(kRopeMessage); });
  });
}
