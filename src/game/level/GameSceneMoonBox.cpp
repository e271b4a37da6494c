#include "game/level/GameSceneMoonBox.h"
#include "game/level/SceneBinder.h"

#include <algorithm>
#include <utility>

#include "engine/display/text_field.h"
#include "game/Game.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameSceneMoonBox, "game.level.GameSceneMoonBox")

namespace {

// Sound table ids (sound.xml).
constexpr int kMoonlight = 1;
constexpr int kLand = 2;
constexpr int kJeer = 3;
constexpr int kBounce = 4;
constexpr int kJump = 5;
constexpr int kCrow = 6;
constexpr int kSteps = 8;

constexpr float kSceneWidth = 605;
constexpr double kBubbleSeconds = 1.5;

}  // namespace

GameSceneMoonBox::GameSceneMoonBox()
    : LevelRef("GameSceneMoonBox",
               {"GameSceneMoonBox/tips.xml", "GameSceneMoonBox/sound.xml", "GameSceneMoonBox/sound/wuya.mp3",
                "GameSceneMoonBox/sound/tiao.mp3", "GameSceneMoonBox/sound/tan.mp3",
                "GameSceneMoonBox/sound/qihong.mp3", "GameSceneMoonBox/sound/land.mp3",
                "GameSceneMoonBox/sound/guang.mp3", "GameSceneMoonBox/GameSceneMoonBox.xml",
                "GameSceneMoonBox/GameSceneMoonBox.png", "GameSceneMoonBox/GameSceneMoonBox.bytes"}) {}

bool GameSceneMoonBox::bindScene() {
  _scene = createClip("mc_bg");
  if (!_scene) {
    log("月光宝盒：没有场景 mc_bg");
    return false;
  }
  _scene->setTouchGroup(false);  // the scene's children are the touch targets
  addChild(_scene);
  // The scene is drawn 605 units wide from x 0: its middle goes to the middle of the stage.
  _scene->setPivot(kSceneWidth / 2, 0);
  align(_scene.get(), std::nullopt, std::nullopt, 0.0);

  SceneBinder bind("月光宝盒", _scene.get());
  xiaotovu = bind.clip("xiaotovu");
  boy = bind.clip("boy");
  sky = bind.clip("sky");
  sun = bind.clip("sun");
  people = bind.clip("people");
  dianzi = bind.clip("dianzi");
  box = bind.clip("box");
  grass = bind.node("grass");
  return bind.complete();
}

void GameSceneMoonBox::onInit() {
  createYellowBg();
  // Without its pieces the scene cannot be played; the HUD still leads out.
  if (!bindScene()) return;

  xiaotovu->setTouchable(false);
  people->gotoAndStop(0);
  people->setTouchGroup(true);
  dianzi->setTouchGroup(true);
  box->setTouchGroup(true);
  box->setVisible(false);
  _sunY = sun->y();

  boy->gotoAndStop(40);  // he has already jumped
  xiaotovu->setLoop(false);
  xiaotovu->gotoAndPlay("walk1");
  sun->gotoAndStop(51);
  sky->gotoAndStop(1);
  intro();
}

std::shared_ptr<Clip> GameSceneMoonBox::bubble(const std::string& color, const std::string& text, bool mirrored,
                                                float x, float y) {
  if (_bubble) _bubble->removeFromParent(true);
  _bubble = createDialog(color, text, 22, mirrored);
  if (!_bubble) return nullptr;  // logged by the asset library; the scene goes on without it
  _bubble->setPosition(x, y);
  _bubble->setTouchable(false);
  _scene->addChild(_bubble);
  return _bubble;
}

// The hero runs up, sees the man dead, says the spell and opens the box.
void GameSceneMoonBox::intro() {
  addScript(xiaotovu, 45, [this] {
    xiaotovu->stop();
    removeScript(xiaotovu);
    bubble("green", kSaveBubble, false, people->x() - 80, people->y());
    setTimeout(kBubbleSeconds, [this] {
      if (_bubble) _bubble->setVisible(false);
      xiaotovu->setOnEnd([this] {
        xiaotovu->setOnEnd(nullptr);
        if (_bubble) {
          if (auto* word = _bubble->childByName<TextField>("word")) word->setText(kSpell);
          _bubble->setVisible(true);
        }
        setTimeout(kBubbleSeconds, [this] {
          if (_bubble) _bubble->setVisible(false);
          xiaotovu->setOnEnd([this] {
            xiaotovu->setOnEnd(nullptr);
            setTimeout(0.2, [this] { turnTimeBack(); });
          });
          xiaotovu->gotoAndPlay("open");
          people->gotoAndPlay("light");
        });
      });
      xiaotovu->play();
    });
  });
}

void GameSceneMoonBox::turnTimeBack() {
  for (Clip* c : {xiaotovu, boy, sun, sky, people}) c->gotoAndStop(0);
  box->setVisible(true);
  _listening = true;
  addEventListener(events::kTouch, [this](Event& e) { onLevelTouch(e); });
  sun->addEventListener(events::kTouch, [this](Event& e) { onSunTouch(e); });
  setTimeout(kTimeOutSeconds, [this] { timeOut(); });
}

void GameSceneMoonBox::onLevelTouch(Event& e) {
  const Touch* t = e.getTouch(this, TouchPhase::Ended);
  if (!t || !t->target) return;
  log("点击", t->target->name());
  // A finger lifted after an ending began must not start a second one.
  if (!_listening) return;
  const std::string name = t->target->name().value_or("");
  if (name == "people") crowdLoss();
  else if (name == "dianzi") cushionLoss();
}

void GameSceneMoonBox::onSunTouch(Event& e) {
  const Touch* t = e.getTouch(sun, TouchPhase::Moved);
  if (!t || !_listening) return;
  const float dy = t->global.y - t->previousGlobal.y;
  if (dy <= 0) return;  // the sun only goes down
  sun->setY(sun->y() + dy);
  if (hitObjects(sun, grass)) moonRises();
}

void GameSceneMoonBox::moonRises() {
  sun->setY(_sunY);
  sun->setLoop(false);
  sun->gotoAndPlay("moon");
  sky->gotoAndStop(1);
  setDragEvent(box->self(), [this](DisplayObject*) { onBoxDropped(); });
  sun->removeEventListeners(events::kTouch);
}

void GameSceneMoonBox::onBoxDropped() {
  // A drop elsewhere leaves the box where it is, still draggable.
  if (_listening && hitObjects(box, people)) win();
}

void GameSceneMoonBox::beginEnding() {
  _listening = false;
  setTouchable(false);
  removeDragEvent(box);
  sun->removeEventListeners(events::kTouch);
}

void GameSceneMoonBox::toTop(DisplayObject* node) {
  _scene->setChildIndex(node, std::min(100, _scene->numChildren() - 1));
}

// The box lies on the crowd in the moonlight: each time the man is about to land, it turns time
// back and he finds himself on the roof again.
void GameSceneMoonBox::win() {
  isOver = true;
  beginEnding();
  box->setVisible(false);
  toTop(sun);
  sun->gotoAndStop("light");
  addScript(boy, 37, [this] {
    ++times;
    boy->stop();
    playEffect(kMoonlight);
    sun->gotoAndStop(59);
    setTimeout(0.25, [this] {
      boy->gotoAndStop("jingya");
      sun->gotoAndStop("light");
      if (times >= 2) {
        bubble("orange", kWinBubble, true, boy->x() - 150, boy->y() - boy->height() / 2);
        setTimeout(3, [this] { gameWin(kWinMessage); });
        return;
      }
      setTimeout(1, [this] { manJumps(); });
    });
  });
  manJumps();
}

void GameSceneMoonBox::manJumps() {
  boy->gotoAndPlay("jump");
  playEffect(kJump);
}

void GameSceneMoonBox::fatalJump(std::function<void()> then) {
  boy->setLoop(false);
  addScript(boy, 40, [this] { playEffect(kLand); });
  boy->setOnEnd([this, then = std::move(then)] {
    boy->setOnEnd(nullptr);
    then();
  });
  manJumps();
}

// Ten seconds after time turned back the man jumps again. A loss already under way keeps its
// own ending: the player did act, so "you could at least have moved" would be wrong there.
void GameSceneMoonBox::timeOut() {
  if (isOver || _acting) return;
  _acting = true;
  beginEnding();
  fatalJump([this] {
    people->gotoAndStop("han");
    heroWalksUp(43, [this] { setTimeout(2, [this] { gameOver(kTimeOutMessage); }); });
  });
}

// The hero joins the jeering crowd to watch the man jump.
void GameSceneMoonBox::crowdLoss() {
  _acting = true;
  beginEnding();
  people->gotoAndPlay("jiao");
  playEffect(kJeer);
  heroWalksUp(44, [this] {
    fatalJump([this] {
      people->gotoAndStop("han");
      setTimeout(2, [this] { gameOver(kCrowdMessage); });
    });
  });
}

void GameSceneMoonBox::heroWalksUp(int frame, std::function<void()> then) {
  xiaotovu->gotoAndPlay("walk1");
  box->setVisible(false);  // he picks it up on his way
  addScript(xiaotovu, frame, [this, then = std::move(then)] {
    xiaotovu->stop();
    then();
  });
}

// The hero lays the cushion under the roof; the man lands on it and bounces far off.
void GameSceneMoonBox::cushionLoss() {
  _acting = true;
  beginEnding();
  xiaotovu->gotoAndPlay("walk2");
  playEffect(kSteps);
  box->setVisible(false);
  addScript(xiaotovu, 145, [this] { dianzi->setVisible(false); });
  xiaotovu->setOnEnd([this] {
    xiaotovu->setOnEnd(nullptr);
    boy->setLoop(false);
    boy->gotoAndPlay("jump2");
    toTop(boy);
    playEffect(kJump);
    addScript(boy, 83, [this] { playEffect(kBounce); });
    addScript(boy, 108, [this] {
      people->gotoAndStop("han");
      playEffect(kLand);
      playEffect(kCrow);
    });
    boy->setOnEnd([this] {
      boy->setOnEnd(nullptr);
      setTimeout(1, [this] { gameOver(kCushionMessage); });
    });
  });
}
