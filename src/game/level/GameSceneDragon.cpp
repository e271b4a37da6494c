#include "game/level/GameSceneDragon.h"
#include "game/level/SceneBinder.h"

#include <string>
#include <utility>

#include "game/Game.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameSceneDragon, "game.level.GameSceneDragon")

namespace {

// Sound table ids (sound.xml).
constexpr int kChange = 1;
constexpr int kFire = 2;
constexpr int kDragon = 3;
constexpr int kBubbles = 4;
constexpr int kRain = 5;
constexpr int kAcidRain = 6;
constexpr int kCrackle = 7;
constexpr int kHurt = 8;
constexpr int kCheer = 9;
constexpr int kBoo = 10;
constexpr int kPanic = 11;

constexpr float kSceneWidth = 605;

}  // namespace

GameSceneDragon::GameSceneDragon()
    : LevelRef("GameSceneDragon",
               {"GameSceneDragon/tips.xml", "GameSceneDragon/sound.xml", "GameSceneDragon/sound/xu.mp3",
                "GameSceneDragon/sound/suan.mp3", "GameSceneDragon/sound/rain.mp3",
                "GameSceneDragon/sound/paomo.mp3", "GameSceneDragon/sound/long.mp3",
                "GameSceneDragon/sound/kong.mp3", "GameSceneDragon/sound/huo.mp3",
                "GameSceneDragon/sound/huanhu.mp3", "GameSceneDragon/sound/change.mp3",
                "GameSceneDragon/GameSceneDragon.xml", "GameSceneDragon/GameSceneDragon.png",
                "GameSceneDragon/GameSceneDragon.bytes"}) {}

bool GameSceneDragon::bindScene() {
  _scene = createClip("mc_bg");
  if (!_scene) {
    log("GameSceneDragon 没有场景", "mc_bg");
    return false;
  }
  // Hung by the middle of its top edge at the top centre of the stage: its left edge is at
  // (stage width - 605) / 2, and a new layout of the stage places it again.
  _scene->setPivot(kSceneWidth / 2, 0);
  _scene->setTouchGroup(false);
  _scene->stop();
  addChild(_scene);
  align(_scene.get(), std::nullopt, std::nullopt, 0);

  SceneBinder bind("GameSceneDragon", _scene.get());
  man = bind.clip("man");
  snake = bind.clip("snake");
  xiyi = bind.clip("xiyi");
  fish = bind.clip("fish");
  xiaotovu = bind.clip("xiaotovu");
  for (int i = 0; i < 5; ++i) villagers[i] = bind.clip("p" + std::to_string(i + 1));
  middle = bind.node("middle");
  return bind.complete();
}

void GameSceneDragon::onInit() {
  createYellowBg();
  // Without its pieces the scene cannot be played; the HUD still leads out.
  if (!bindScene()) return;

  man->gotoAndPlay("daiji");
  xiaotovu->gotoAndPlay("daiji");
  for (Clip* c : {snake, xiyi, fish}) {
    c->gotoAndStop(0);
    c->setTouchGroup(true);  // a touch on any part of it is a touch of the creature
  }
  for (Clip* p : villagers) p->gotoAndStop(0);
  _heroHome = {xiaotovu->x(), xiaotovu->y()};
  _heroIndex = _scene->childIndex(xiaotovu);
  xiaotovu->setTouchGroup(true);

  setDragEvent(xiaotovu->self(), [this](DisplayObject*) { onHeroDropped(); }, {}, [this] {
    if (!_acting) toTop(xiaotovu);
  });
  addEventListener(events::kTouch, [this](Event& e) { onLevelTouch(e); });
}

void GameSceneDragon::onLevelTouch(Event& e) {
  const Touch* t = e.getTouch(this, TouchPhase::Ended);
  if (!t || !t->target) return;
  const std::string name = t->target->name().value_or("");
  log("点击", name);
  // A finger lifted after an ending began starts nothing more.
  if (_acting) return;
  if (name == "snake") snakeLoss();
  else if (name == "xiyi") lizardLoss();
  else if (name == "fish") fishLoss();
}

void GameSceneDragon::toTop(DisplayObject* node) { _scene->setChildIndex(node, 100); }

void GameSceneDragon::putHeroBack() {
  xiaotovu->setPosition(_heroHome.x, _heroHome.y);
  _scene->setChildIndex(xiaotovu, _heroIndex);
}

void GameSceneDragon::onHeroDropped() {
  if (_acting) return;
  if (hitObjects(xiaotovu, middle)) win();
  else putHeroBack();
}

void GameSceneDragon::beginActing() {
  _acting = true;
  setTouchable(false);
  // A second finger may still hold the hero: he drops it and stays at home.
  removeDragEvent(xiaotovu);
  if (xiaotovu->x() != _heroHome.x || xiaotovu->y() != _heroHome.y) putHeroBack();
}

// ---- the win: the hero on the altar ----

void GameSceneDragon::win() {
  beginActing();
  xiaotovu->setPosition(_heroHome.x, _heroHome.y);
  xiaotovu->setLoop(false);
  xiaotovu->setOnEnd([this] { heroChanged(); });
  xiaotovu->gotoAndPlay("win");
  addScript(xiaotovu, 45, [this] { playEffect(kChange); });
  addScript(xiaotovu, 95, [this] {
    man->gotoAndPlay("happy");
    playEffect(kDragon);
    for (Clip* p : villagers) p->gotoAndPlay("wa");
    playEffect(kCheer);
  });
}

void GameSceneDragon::heroChanged() {
  xiaotovu->setOnEnd(nullptr);
  xiaotovu->setLoop(true);
  xiaotovu->gotoAndPlay("rain");
  playEffect(kRain);
  setTimeout(3, [this] { gameWin(kWinMessage); });
}

// ---- the creatures: dragons of the wrong kind ----

void GameSceneDragon::castAt(Clip* creature, std::function<void()> then) {
  beginActing();
  toTop(creature);
  man->gotoAndPlay("zuofa");
  creature->setLoop(false);
  creature->setOnEnd([this, creature, then = std::move(then)] {
    creature->setOnEnd(nullptr);
    creature->setLoop(true);
    // The crackle repeats until stopped: a pause that hid the change's frame from the frame
    // pass must not leave it crackling on.
    removeSoundFormID(dianID);
    then();
  });
  creature->gotoAndPlay("dian");
  dianID = playEffect(kCrackle);
}

void GameSceneDragon::creatureChanges() {
  removeSoundFormID(dianID);
  playEffect(kChange);
}

void GameSceneDragon::masterFaints() {
  man->setLoop(false);
  man->gotoAndPlay("yun");
  addScript(man, 165, [this] { playEffect(kHurt); });
}

void GameSceneDragon::villagersFlee() {
  xiaotovu->gotoAndPlay("scare");
  villagers[0]->setLoop(false);
  villagers[0]->gotoAndPlay("run");  // the crowd runs off with him
  playEffect(kPanic);
  for (int i = 1; i < 5; ++i) villagers[i]->setVisible(false);
}

void GameSceneDragon::snakeLoss() {
  castAt(snake, [this] {
    snake->gotoAndPlay("rain");
    playEffect(kAcidRain);
    setTimeout(2, [this] { gameOver(kSnakeMessage); });
  });
  addScript(snake, 75, [this] { creatureChanges(); });
  addScript(snake, 125, [this] {
    masterFaints();
    villagersFlee();
  });
}

void GameSceneDragon::lizardLoss() {
  castAt(xiyi, [this] {
    toTop(xiaotovu);
    xiyi->gotoAndPlay("fire");
    playEffect(kFire);
    villagersFlee();
    setTimeout(2, [this] { gameOver(kLizardMessage); });
  });
  addScript(xiyi, 85, [this] { creatureChanges(); });
  addScript(xiyi, 135, [this] { masterFaints(); });
}

void GameSceneDragon::fishLoss() {
  castAt(fish, [this] {
    fish->gotoAndPlay("pao");
    playEffect(kBubbles);
    toTop(man);
    _bubble = createDialog("blue", kFishBubble, 22);
    if (_bubble) {
      _bubble->setPosition(man->x() - man->width() - 50, man->y());
      _scene->addChild(_bubble);
    }
    setTimeout(3, [this] {
      if (_bubble) _bubble->setVisible(false);
      gameOver(kFishMessage);
    });
  });
  addScript(fish, 85, [this] { creatureChanges(); });
  addScript(fish, 135, [this] {
    man->gotoAndPlay("wuyu");
    xiaotovu->gotoAndPlay("wuyu");
    for (Clip* p : villagers) p->gotoAndStop("wuyu");
    playEffect(kBoo);
  });
}
