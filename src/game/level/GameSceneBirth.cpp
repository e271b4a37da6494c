#include "game/level/GameSceneBirth.h"
#include "game/level/SceneBinder.h"

#include <cmath>
#include <utility>

#include "game/Game.h"
#include "game/utils/DialogTail.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameSceneBirth, "game.level.GameSceneBirth")

namespace {

// Sound table ids (sound.xml).
constexpr int kSmack = 1;      // the knife caught
constexpr int kRun = 2;        // Uncle Wang running
constexpr int kFaceHit = 3;    // the ball hitting a face
constexpr int kDraw = 4;       // drawing on the pipe
constexpr int kBlow = 5;       // blowing out smoke
constexpr int kSlap = 6;
constexpr int kBorn = 7;
constexpr int kStop = 8;       // the father stopping Uncle Wang
constexpr int kLaugh = 9;

constexpr float kSceneTop = 74;
constexpr float kRoomMiddle = 300;  // the room is 600 wide
constexpr float kOffStageRight = 1300;  // past the right edge of the widest stage
constexpr double kTapLength = 5;  // a shorter path is a tap, not a drag

}  // namespace

GameSceneBirth::GameSceneBirth()
    : LevelRef("GameSceneBirth",
               {"GameSceneBirth/tips.xml", "GameSceneBirth/sound.xml", "GameSceneBirth/sound/pi.mp3",
                "GameSceneBirth/sound/jiedao.mp3", "GameSceneBirth/sound/chouyan2.mp3",
                "GameSceneBirth/sound/chouyan.mp3", "GameSceneBirth/GameSceneBirth.xml",
                "GameSceneBirth/GameSceneBirth.png", "GameSceneBirth/GameSceneBirth.bytes"}) {}

bool GameSceneBirth::bindScene() {
  _scene = createSprite("spr_game");
  if (!_scene) {
    log("GameSceneBirth 没有场景", "spr_game");
    return false;
  }
  addChild(_scene);
  const Rect b = _scene->localBounds();
  _scene->setPivot(b.x + b.width / 2, b.y);
  align(_scene.get(), std::nullopt, std::nullopt, kSceneTop);

  SceneBinder bind("GameSceneBirth", _scene.get());
  man = bind.clip("man");
  wss = bind.clip("wss");
  father = bind.clip("father");
  mom = bind.clip("mom");
  beizi = bind.clip("beizi");
  dao = bind.image("dao");
  pipe = bind.image("pipe");
  wssRect = bind.image("wssRect");
  if (!bind.complete()) return false;
  _ready = true;
  return true;
}

void GameSceneBirth::onInit() {
  createYellowBg();
  if (!bindScene()) return;  // nothing to touch; the HUD still leads out of the level

  man->gotoAndStop("normal");
  wss->gotoAndPlay("normal");
  father->gotoAndPlay("normal");
  mom->gotoAndPlay("normal");
  beizi->gotoAndStop("normal");
  _manX = man->x();
  _manY = man->y();
  _manIndex = _scene->childIndex(man);

  addEventListener(events::kTouch, [this](Event& e) { onLevelTouch(e); });
}

void GameSceneBirth::onFrame() {
  LevelRef::onFrame();
  if (!_ready) return;
  if (momDialog) pointAt(*momDialog, mom);
  if (wssDialog) pointAt(*wssDialog, wss);
}

// Unnamed parts of a clip (the father's arm, the ball's shading) answer by the clip's name.
std::string GameSceneBirth::touchedName(const DisplayObject* node) {
  if (!node) return {};
  std::string name = node->name() ? *node->name() : std::string();
  if (name.empty() && node->parent() && node->parent()->name()) name = *node->parent()->name();
  return name;
}

void GameSceneBirth::onLevelTouch(Event& e) {
  const Touch* t = e.getTouch(this);
  if (!t || isOver || !_ready) return;

  if (t->phase == TouchPhase::Began) {
    const std::string name = touchedName(t->target);
    if (name == "dao" || name == "pipe") {
      dropBall();
      name == "dao" ? knifeLoss() : pipeLoss();
      return;
    }
    // A second finger leaves the drag of the first one alone.
    if (_dragTouch >= 0) return;
    beganTouchName = name;
    moveLength = 0;
    if (name == "man") {
      _dragTouch = t->id;
      // Carried over everybody else while dragged; ballBack puts it back in its place.
      _scene->setChildIndex(man, _scene->numChildren() - 1);
    }
    return;
  }
  // A touch keeps the node it began on, so a brisk drag that outruns the ball keeps it.
  if (t->id != _dragTouch || beganTouchName != "man" || touchedName(t->target) != "man") return;
  if (t->phase == TouchPhase::Moved) {
    onBallMoved(*t);
  } else if (t->phase == TouchPhase::Ended) {
    _dragTouch = -1;
    onBallReleased();
  }
}

void GameSceneBirth::onBallMoved(const Touch& t) {
  const double dx = t.global.x - t.previousGlobal.x;
  const double dy = t.global.y - t.previousGlobal.y;
  man->setPosition(man->x() + static_cast<float>(dx), man->y() + static_cast<float>(dy));
  moveLength += std::sqrt(dx * dx + dy * dy);
}

void GameSceneBirth::onBallReleased() {
  log("GameSceneBirth moveLength", moveLength);
  // Over the drop zone wins whatever the path: the overlap is asked before the tap rule.
  if (man->getBounds(_scene.get()).intersects(wssRect->getBounds(_scene.get()))) {
    trick();
    return;
  }
  ballBack();
  if (moveLength < kTapLength) tapLoss();
}

void GameSceneBirth::dropBall() {
  if (_dragTouch < 0) return;
  _dragTouch = -1;
  ballBack();
}

void GameSceneBirth::ballBack() {
  man->setPosition(_manX, _manY);
  _scene->setChildIndex(man, _manIndex);
}

std::shared_ptr<Clip> GameSceneBirth::bubble(const std::string& text, DisplayObject* speaker) {
  const bool toRight = speaker->x() < kRoomMiddle;
  auto b = createDialog("blue", text, 22, toRight);
  if (!b) return nullptr;  // logged by the asset library; the scene goes on without it
  _scene->addChild(b);
  pointAt(*b, speaker);
  return b;
}

void GameSceneBirth::pointAt(Clip& b, DisplayObject* speaker) {
  DisplayObject* box = b.childByName("blue_box");
  pointDialogAt(b, mouthOf(*speaker, *_scene, box && box->scaleX() < 0));
}

void GameSceneBirth::removeBubble(std::shared_ptr<Clip>& b) {
  if (b) b->removeFromParent(true);
  b.reset();
}

void GameSceneBirth::tweenThen(DisplayObject* node, double time, const TweenObj& to, std::function<void()> then) {
  auto tween = animate(node->self(), time, to);
  if (tween && then) tween->setOnComplete(guard(std::move(then)));
  else if (!tween && then) then();
}

// ---- the losses ----------------------------------------------------------------------------

// The father takes his knife to cut the boy out; Uncle Wang runs in and catches the blade.
void GameSceneBirth::knifeLoss() {
  isOver = true;
  father->gotoAndStop("getDao");
  setTimeout(0.5, [this] {
    dao->setVisible(false);
    father->gotoAndStop("getDao2");
    auto first = bubble("给我出来吧！", father);
    setTimeout(1.5, [this, first]() mutable {
      removeBubble(first);
      setRunAction(father->self(), 0.2, 6);
      tweenThen(father, 1.2, {{"x", 365.25}, {"y", 599.15}}, [this] { father->gotoAndStop("getDao3"); });
    });
    wss->gotoAndStop("normal");
    setRunAction(wss->self());
    tweenThen(wss, 2, {{"x", 240}, {"y", 582.4}}, [this] {
      auto shout = bubble("刀下留人！", wss);
      setTimeout(1.5, [this, shout] {
        if (shout) shout->setY(shout->y() + 20);
        fatherLeaves();
        wss->gotoAndPlay("jieDao");
        playEffect(kSmack);
        setTimeout(3, [this] { gameOver(kKnifeMessage); });
      });
    });
  });
}

// The blade caught, the father lets go and runs out of the room before he is hidden.
void GameSceneBirth::fatherLeaves() {
  father->gotoAndStop("normal");
  father->setScaleX(-std::fabs(father->scaleX()));  // he turns away to the right
  setRunAction(father->self(), 0.15, 5);
  tweenThen(father, 0.75, {{"x", kOffStageRight}}, [this] { father->setVisible(false); });
}

// The father lights his pipe; the mother storms over and slaps him out of the room.
void GameSceneBirth::pipeLoss() {
  isOver = true;
  father->gotoAndStop("getPipe");
  setTimeout(0.3, [this] {
    pipe->setVisible(false);
    addScript(father, 38, [this] { playEffect(kDraw); });
    addScript(father, 61, [this] { playEffect(kBlow); });
    father->gotoAndPlay("xi");
    setTimeout(2, [this] {
      beizi->gotoAndStop("move");
      mom->gotoAndPlay("angry");
      momDialog = bubble("叫你想办法，你却在抽事后烟？", mom);
      setTimeout(2, [this] {
        setRunAction(mom->self(), 0.2, 8);
        tweenThen(mom, 1.6, {{"x", 317.5}, {"y", 565.75}}, [this] {
          mom->gotoAndStop("attck");
          setTimeout(0.5, [this] {
            removeBubble(momDialog);
            removeScript(father);
            father->setVisible(false);
            father->stop();
            playEffect(kSlap);
            hitManDie(_scene.get(), mom->x() + mom->width(), mom->y() + mom->height(), true,
                      [this] { gameOver(kPipeMessage); }, 0, 0, false, {}, 100, 1, std::string(kFatherFlying));
          });
        });
      });
    });
  });
}

// A tap on the ball: it jumps at the father's face.
void GameSceneBirth::tapLoss() {
  isOver = true;
  man->gotoAndPlay("attck");
  addScript(man, 30, [this] { playEffect(kFaceHit); });
  addScript(man, 34, [this] { father->gotoAndPlay("hit"); });
  addScript(man, 57, [this] {
    removeScript(man);  // once, even if the jump is played again
    setTimeout(2, [this] { gameOver(kTapMessage); });
  });
}

// ---- the win -------------------------------------------------------------------------------

void GameSceneBirth::trick() {
  isOver = true;
  man->setVisible(false);
  wssRect->setVisible(false);  // the ball has been handed over
  wss->gotoAndStop("getMan");
  setTimeout(0.5, [this] {
    _talk = bubble("孩子，我们回家吧！", wss);
    setTimeout(2, [this] {
      wssDialog = std::move(_talk);
      playEffect(kRun);
      wss->gotoAndStop("getManRun");
      tweenThen(wss, 0.6, {{"x", 267.85}, {"y", 585.25}}, [this] {
        removeBubble(wssDialog);
        wss->gotoAndStop("getMan");
        father->gotoAndStop("lan1");
        setTimeout(0.4, [this] {
          wss->gotoAndPlay("getMan");
          father->gotoAndPlay("lan2");
          playEffect(kStop);
          _talk = bubble("老王，放开我儿！", father);
          setTimeout(2.5, [this] {
            removeBubble(_talk);
            father->gotoAndStop("getDao");
            setTimeout(0.4, [this] {
              dao->setVisible(false);
              father->gotoAndStop("getDao3");
              setRunAction(father->self(), 0.2, 2);
              tweenThen(father, 0.4, {{"x", 382.5}, {"y", 596.4}});
            });
            wss->gotoAndStop("zhuanshen");
            setRunAction(wss->self(), 0.2, 4);
            tweenThen(wss, 0.8, {{"x", 256.4}, {"y", 604.45}}, [this] { birth(); });
          });
        });
      });
    });
  });
}

// The ball bursts open in Uncle Wang's arms and the newborn stands up for his father.
void GameSceneBirth::birth() {
  _light = createCommonImg("light");
  if (!_light) {
    log("GameSceneBirth 没有光芒图片", "img_light");
    _light = std::make_shared<Sprite>();  // an empty stand-in keeps the chain going
  }
  _light->setPosition(wss->x(), wss->y() - wss->height() / 2);
  _light->setScale(1.5f);
  _scene->addChild(_light);
  _birthSound = playEffect(kBorn);
  setTimeout(0.3, [this] {
    wss->gotoAndStop("manBirth");
    animate(_light, 0.3, {{"scale", 0.5}, {"y", _light->y() + 50}});
    removeSoundFormID(_birthSound);
    playEffect(kSmack);
    father->gotoAndStop("kan_man");
    const int lightAt = _scene->childIndex(_light.get());
    if (lightAt >= 0) _scene->setChildIndex(father, lightAt);
    _talk = bubble("别欺负我爸爸！", wss);
    // The newborn speaks from Uncle Wang's arms.
    if (_talk) pointDialogAt(*_talk, {wss->x(), wss->y() - wss->height() * 0.5f});
    setTimeout(1.5, [this] {
      _light->removeFromParent(true);
      _light.reset();
      father->gotoAndPlay("kan_man2");
      playEffect(kLaugh);
      setTimeout(3, [this] { gameWin(kWinMessage); });
    });
  });
}
