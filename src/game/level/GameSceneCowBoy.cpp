#include "game/level/GameSceneCowBoy.h"
#include "game/level/SceneBinder.h"

#include <vector>

#include "engine/display/text_field.h"
#include "game/Game.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameSceneCowBoy, "game.level.GameSceneCowBoy")

namespace {

// Sound table ids (sound.xml).
constexpr int kBird = 1;     // the crows
constexpr int kNiunu = 2;    // the angry cow
constexpr int kSha = 3;      // scattering the feed
constexpr int kShan = 4;     // the star twinkling
constexpr int kTian = 5;     // rising into the sky
constexpr int kJump = 6;
constexpr int kCry = 7;
constexpr int kLaugh = 8;

constexpr float kSceneWidth = 605;
constexpr double kOpeningSeconds = 2;
constexpr double kBubbleSeconds = 1.5;

}  // namespace

GameSceneCowBoy::GameSceneCowBoy()
    : LevelRef("GameSceneCowBoy",
               {"GameSceneCowBoy/tips.xml", "GameSceneCowBoy/sound.xml", "GameSceneCowBoy/sound/tian.mp3",
                "GameSceneCowBoy/sound/shan.mp3", "GameSceneCowBoy/sound/sha.mp3",
                "GameSceneCowBoy/sound/niunu.mp3", "GameSceneCowBoy/sound/bird.mp3",
                "GameSceneCowBoy/GameSceneCowBoy.xml", "GameSceneCowBoy/GameSceneCowBoy.png",
                "GameSceneCowBoy/GameSceneCowBoy.bytes"}) {}

bool GameSceneCowBoy::bindScene() {
  _scene = createClip("mc_bg");
  if (!_scene) {
    log("GameSceneCowBoy 没有场景", "mc_bg");
    return false;
  }
  _scene->setY(0);
  align(_scene.get(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, -kSceneWidth / 2, std::nullopt);
  _scene->setTouchGroup(false);  // the scene's children are the touch targets
  addChild(_scene);

  SceneBinder bind("GameSceneCowBoy", _scene.get());
  girl = bind.clip("girl");
  cow = bind.clip("cow");
  xiaotovu = bind.clip("xiaotovu");
  star = bind.clip("star");
  wuya = bind.clip("wuya");
  food = bind.clip("food");
  hill = bind.node("hill");
  return bind.complete();
}

void GameSceneCowBoy::onInit() {
  createGreenBg();
  // Without its pieces the scene cannot be played; the HUD still leads out.
  if (!bindScene()) return;

  girl->gotoAndStop(0);
  cow->gotoAndPlay("daiji");
  xiaotovu->gotoAndStop(0);
  star->gotoAndStop(0);
  wuya->gotoAndPlay("daiji");
  _foodX = food->x();
  _foodY = food->y();

  // Whole-clip targets: a touch on any part reports the clip by its name.
  cow->setTouchGroup(true);
  xiaotovu->setTouchGroup(true);
  star->setTouchGroup(true);
  food->setTouchGroup(true);

  setTimeout(kOpeningSeconds, [this] { startWaiting(); });
}

void GameSceneCowBoy::startWaiting() {
  xiaotovu->gotoAndPlay("daiji");
  _waiting = true;
  addEventListener(events::kTouch, [this](Event& e) { onLevelTouch(e); });
  setDragEvent(
      food->self(), [this](DisplayObject*) { onFoodDrop(); }, {}, [this] { onFoodMove(); });
}

void GameSceneCowBoy::onLevelTouch(Event& e) {
  const Touch* t = e.getTouch(this, TouchPhase::Ended);
  if (!t || !t->target) return;
  const std::string name = t->target->name().value_or("");
  log("点击", t->target->name());
  // A finger lifted after an ending began must not start a second one.
  if (!isWaiting()) return;
  if (name == "xiaotovu") crowLoss();
  else if (name == "star") starLoss();
  else if (name == "cow") cowLoss();
}

void GameSceneCowBoy::onFoodMove() {
  if (!isWaiting()) return;
  cow->gotoAndStop("nofood");
}

void GameSceneCowBoy::onFoodDrop() {
  if (!isWaiting()) {
    putFoodBack();
    return;
  }
  if (hitObjects(food, xiaotovu)) {
    win();
    return;
  }
  putFoodBack();
}

void GameSceneCowBoy::putFoodBack() {
  food->setPosition(_foodX, _foodY);
  cow->gotoAndPlay("daiji");
}

void GameSceneCowBoy::beginActing(bool feedTaken) {
  _acting = true;
  setTouchable(false);
  removeDragEvent(food);
  // In a loss a second finger may still hold the feed: it goes home and no longer follows.
  if (!feedTaken && (food->x() != _foodX || food->y() != _foodY)) putFoodBack();
}

void GameSceneCowBoy::moveToDepthOf(DisplayObject* node, DisplayObject* of) {
  const int i = _scene->childIndex(of);
  if (i < 0 || _scene->childIndex(node) < 0) return;
  _scene->setChildIndex(node, i);
}

void GameSceneCowBoy::showBubble(const std::string& color, const std::string& text, bool mirrored, float x,
                                 float y) {
  if (_bubble) _bubble->removeFromParent(true);
  _bubble = createDialog(color, text, 22, mirrored);
  if (!_bubble) return;  // logged by the asset library; the scene goes on without it
  _bubble->setPosition(x, y);
  _scene->addChild(_bubble);
}

// The hero walks up to the crow and asks for a ride; the crow flies off and he walks on into
// the void.
void GameSceneCowBoy::crowLoss() {
  beginActing();
  xiaotovu->setLoop(false);
  addScript(xiaotovu, 55, [this] { playEffect(kJump); });
  addScript(xiaotovu, 156, [this] { playEffect(kCry); });
  addScript(xiaotovu, 183, [this] { moveToDepthOf(xiaotovu, hill); });
  addScript(xiaotovu, 96, [this] {
    // Measured before the crow goes: a hidden node may report no size.
    const float x = wuya->x() - wuya->width() / 2 - 50;
    const float y = wuya->y() - xiaotovu->height() + 50;
    wuya->setVisible(false);
    xiaotovu->stop();
    showBubble("green", "载兄弟一程！", false, x, y);
    setTimeout(kBubbleSeconds, [this] {
      if (_bubble) _bubble->setVisible(false);
      xiaotovu->play();
    });
  });
  xiaotovu->setOnEnd([this] {
    xiaotovu->setOnEnd(nullptr);
    xiaotovu->setVisible(false);
    setTimeout(2, [this] { gameOver(crowMessage); });
  });
  xiaotovu->gotoAndPlay("walk1");
}

// The hero climbs up and grabs the star; it winks out and he falls behind the hill.
void GameSceneCowBoy::starLoss() {
  beginActing();
  xiaotovu->setLoop(false);
  addScript(xiaotovu, 450, [this] { playEffect(kJump); });
  xiaotovu->setOnEnd([this] {
    xiaotovu->setOnEnd(nullptr);
    star->setLoop(false);
    star->setOnEnd([this] {
      star->setOnEnd(nullptr);
      starGone();
    });
    star->gotoAndPlay("disappear");
    playEffect(kShan);
  });
  xiaotovu->gotoAndPlay("walk3");
}

void GameSceneCowBoy::starGone() {
  addScript(xiaotovu, 497, [this] { moveToDepthOf(xiaotovu, hill); });
  xiaotovu->setOnEnd([this] {
    xiaotovu->setOnEnd(nullptr);
    star->setLoop(true);
    star->setOnEnd(nullptr);
    star->gotoAndPlay("happy");
    setTimeout(3, [this] { gameOver(starMessage); });
  });
  xiaotovu->gotoAndPlay("drop");
  playEffect(kCry);
}

// The hero rides the cow up into the sky; halfway there it wants its fare, eats only grass,
// and throws him off.
void GameSceneCowBoy::cowLoss() {
  beginActing();
  xiaotovu->setLoop(false);
  addScript(xiaotovu, 260, [this] {
    cow->setVisible(false);
    food->setVisible(false);
    playEffect(kTian);
  });
  addScript(xiaotovu, 290, [this] { cowAsksFare(); });
  xiaotovu->setOnEnd([this] {
    xiaotovu->setOnEnd(nullptr);
    setTimeout(2, [this] { gameOver(cowMessage); });
  });
  xiaotovu->gotoAndPlay("walk2");
}

void GameSceneCowBoy::cowAsksFare() {
  xiaotovu->stop();
  showBubble("blue", "麻烦交下费用！", true, star->x(), star->y() - xiaotovu->height() + 50);
  setTimeout(kBubbleSeconds, [this] {
    if (_bubble) _bubble->setVisible(false);
    addScript(xiaotovu, 315, [this] { cowStops(); });
    xiaotovu->play();
  });
}

void GameSceneCowBoy::cowStops() {
  xiaotovu->stop();
  setTimeout(1, [this] {
    playEffect(kNiunu);
    if (_bubble) {
      if (auto* word = _bubble->childByName<TextField>("word")) word->setText("我只吃草！");
      _bubble->setVisible(true);
    }
    setTimeout(kBubbleSeconds, [this] {
      if (_bubble) _bubble->setVisible(false);
      addScript(xiaotovu, 400, [this] { moveToDepthOf(xiaotovu, hill); });
      addScript(xiaotovu, 365, [this] { playEffect(kCry); });
      xiaotovu->play();
    });
  });
}

// The feed lands on the hero: he scatters it, the crows flock in and carry him up to her.
void GameSceneCowBoy::win() {
  beginActing(true);
  food->setVisible(false);
  xiaotovu->setLoop(false);
  addScript(xiaotovu, 570, [this] { playEffect(kSha); });
  addScript(xiaotovu, 645, [this] { playEffect(kBird); });
  addScript(xiaotovu, 709, [this] { playEffect(kJump); });
  addScript(xiaotovu, 802, [this] {
    girl->gotoAndStop(1);
    playEffect(kLaugh);
    moveToDepthOf(xiaotovu, girl);
  });
  xiaotovu->setOnEnd([this] {
    xiaotovu->setOnEnd(nullptr);
    setTimeout(1, [this] { gameWin(winMessage); });
  });
  xiaotovu->gotoAndPlay("win");
}
