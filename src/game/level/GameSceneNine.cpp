#include "game/level/GameSceneNine.h"

#include <string>

#include "game/Game.h"
#include "game/level/LevelMoves.h"
#include "game/level/SceneBinder.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameSceneNine, "game.level.GameSceneNine")

namespace {

// Sound table ids (sound.xml).
constexpr int kBlow = 1;
constexpr int kDot = 2;
constexpr int kDrop = 3;
constexpr int kMakeUp = 4;
constexpr int kSurprise = 5;
constexpr int kRoar = 6;
constexpr int kTableOver = 7;
constexpr int kCry = 8;
constexpr int kSlap = 9;
constexpr int kBang = 10;

// The flung brush falls from the table top to the floor instead of hanging in the air.
constexpr float kBrushFall = 150;
constexpr double kBrushFallSeconds = 0.25;

// The name a touch counts as: the touched node's own, or its parent's when it has none.
std::string touchName(const DisplayObject* target) {
  std::string name = target->name().value_or("");
  if (name.empty() && target->parent()) name = target->parent()->name().value_or("");
  return name;
}

}  // namespace

GameSceneNine::GameSceneNine()
    : LevelRef("GameSceneNine",
               {"GameSceneNine/tips.xml", "GameSceneNine/sound.xml", "GameSceneNine/sound/xianzhuo.mp3",
                "GameSceneNine/sound/longyin.mp3", "GameSceneNine/sound/jingya.mp3",
                "GameSceneNine/sound/hauzhuang.mp3", "GameSceneNine/sound/diaodishang.mp3",
                "GameSceneNine/sound/dianjing.mp3", "GameSceneNine/sound/daji.mp3", "GameSceneNine/GameSceneNine.xml",
                "GameSceneNine/GameSceneNine.bytes", "GameSceneNine/GameSceneNine.atf"}) {}

bool GameSceneNine::bindScene() {
  _scene = createSprite("spr_game");
  if (!_scene) {
    log("画龙点睛：没有场景 spr_game");
    return false;
  }
  addChild(_scene);
  _scene->alignPivotToCenter();
  align(_scene.get());

  SceneBinder bind("画龙点睛", _scene.get());
  xiaotovu = bind.clip("xiaotovu");
  girl = bind.clip("girl");
  shizhuo = bind.clip("shizhuo");
  long_ = bind.clip("long");
  yan = bind.clip("yan");
  yanmo = bind.image("yanmo");
  qiangshi = bind.image("qiangshi");
  maobi = bind.image("maobi");
  bao = bind.image("bao");
  caibi = bind.image("caibi");
  lw = bind.image("lw");
  return bind.complete();
}

void GameSceneNine::onInit() {
  createYellowBg();
  // Without its pieces the scene cannot be played; the HUD still leads out.
  if (!bindScene()) return;

  for (Clip* c : {xiaotovu, girl, long_, shizhuo}) c->gotoAndPlay("normal");
  yan->gotoAndStop(0);
  yan->setVisible(false);
  bao->setVisible(false);
  caibi->setVisible(false);
  lw->setAlpha(0);  // unseen, still answering touches

  addEventListener(events::kTouch, [this](Event& e) { onLevelTouch(e); });
}

void GameSceneNine::onLevelTouch(Event& e) {
  const Touch* t = e.getTouch(this, TouchPhase::Began);
  if (!t || !t->target || isOver) return;
  const std::string name = touchName(t->target);
  if (name == "yanmo") inkLoss();
  else if (name == "maobi") brushLoss();
  else if (name == "long") dragonLoss();
  else if (name == "lw") dropBag();
  else if (name == "caibi") win();
}

void GameSceneNine::goddessToHero() { _scene->setChildIndex(girl, _scene->childIndex(xiaotovu)); }

Point GameSceneNine::heroInLevel() const {
  return globalToLocal(_scene->localToGlobal({xiaotovu->x(), xiaotovu->y()}));
}

// ---- the inkstone: the table goes over, the ink over the goddess, and she slaps the hero ----

void GameSceneNine::inkLoss() {
  isOver = true;
  xiaotovu->gotoAndPlay("walk2");
  moveBy(*this, xiaotovu, -17, -110, 1.6, [this] {
    xiaotovu->gotoAndPlay("shuai");
    yanmo->setVisible(false);
    playEffect(kTableOver);
    shizhuo->gotoAndPlay("fan1");
    setTimeout(0.3, [this] {
      shizhuo->gotoAndPlay("fan2");
      xiaotovu->setPosition(xiaotovu->x() - 30, xiaotovu->y() + 30);
      playEffect(kCry);
      xiaotovu->gotoAndPlay("ku");
      maobi->setX(maobi->x() + 100);
      moveBy(*this, maobi, 0, kBrushFall, kBrushFallSeconds);
      girl->gotoAndPlay("sq");
      goddessToHero();
      setTimeout(0.6, [this] { moveBy(*this, girl, -60, -20, 1, [this] { inkSlap(); }); });
    });
  });
}

void GameSceneNine::inkSlap() {
  playEffect(kSlap);
  girl->gotoAndPlay("da2");
  // The hand and the struck figure fly out of the scene, at the viewer: they go on the level.
  const Point hero = heroInLevel();
  if (auto hand = createCommonImg("left")) {
    hand->setPosition(hero.x - 100, hero.y);
    addChild(hand);
  }
  playEffect(kSurprise);
  xiaotovu->setVisible(false);
  auto figure = createCommonImg("manDie");
  if (!figure) {
    setTimeout(0.5, [this] { gameOver(kInkMessage); });
    return;
  }
  figure->setPosition(hero.x - 100, Game::stageHeight() / 2);
  addChild(figure);
  Image* f = figure.get();
  moveBy(*this, f, 0, -40, 0.3, [this, f] {
    moveBy(*this, f, 0, 100, 2, [this] { setTimeout(0.5, [this] { gameOver(kInkMessage); }); });
  });
}

// ---- the brush: the hero dots the eyes himself, like a child ----

void GameSceneNine::brushLoss() {
  isOver = true;
  xiaotovu->gotoAndPlay("walk2");
  moveBy(*this, xiaotovu, -17, -100, 1.4, [this] {
    maobi->setVisible(false);
    xiaotovu->gotoAndPlay("nabi");
    goddessToHero();
    moveBy(*this, xiaotovu, 92, -80, 1.4, [this] {
      playEffect(kDot);
      long_->gotoAndPlay("left");
      setTimeout(0.3, [this] {
        moveBy(*this, xiaotovu, 12, 0, 0.2, [this] {
          long_->gotoAndPlay("eye");
          girl->gotoAndPlay("wuyu");
          setTimeout(0.3, [this] {
            girl->gotoAndPlay("zou");
            moveBy(*this, girl, -60, -120, 1.5, [this] {
              // Her scolding draws the hero crying beside her.
              xiaotovu->setVisible(false);
              playEffect(kCry);
              girl->gotoAndPlay("yao");
              _bubble = createDialog("blue", kBrushBubble, 18);
              if (_bubble) {
                _bubble->setPosition(girl->x() - 140, girl->y() - 80);
                _bubble->setTouchable(false);
                _scene->addChild(_bubble);
              }
              setTimeout(1, [this] { gameOver(kBrushMessage); });
            });
          });
        });
      });
    });
  });
}

// ---- the dragon: the hero slaps the wall and its loose stone comes down on him ----

void GameSceneNine::dragonLoss() {
  isOver = true;
  goddessToHero();
  xiaotovu->gotoAndPlay("walk");
  moveBy(*this, xiaotovu, 60, -200, 2, [this] {
    xiaotovu->gotoAndPlay("pai");
    playEffect(kBlow);
    setTimeout(1, [this] {
      moveBy(*this, qiangshi, 0, 200, 0.3, [this] {
        qiangshi->setVisible(false);
        _boom = createCommonClip("boom");
        if (_boom) {
          _boom->setPosition(xiaotovu->x() + 20, xiaotovu->y() + 50);
          _boom->setScale(0.8f);
          _boom->setTouchable(false);
          _scene->addChild(_boom);
        }
        playEffect(kBang);
        girl->gotoAndPlay(lw->visible() ? "wuyu" : "wbwuyu");
        setTimeout(0.6, [this] {
          if (_boom) _boom->removeFromParent(true);
          _boom.reset();
          xiaotovu->gotoAndPlay("zasi");
          setTimeout(0.6, [this] { gameOver(kDragonMessage); });
        });
      });
    });
  });
}

// ---- the bag spot: the goddess drops her bag and her make-up pencil rolls out ----

void GameSceneNine::dropBag() {
  girl->gotoAndPlay("wubao");
  playEffect(kDrop);
  bao->setVisible(true);
  caibi->setVisible(true);
  lw->setVisible(false);  // so this happens once
  maobi->setTouchable(false);
  yanmo->setTouchable(false);
}

// ---- the pencil: the goddess makes up the dragon's eyes and it flies away ----

std::shared_ptr<Clip> GameSceneNine::smokeOnGoddess() {
  auto smoke = createCommonClip("yanwu");
  if (!smoke) return nullptr;
  smoke->setPosition(girl->x() + 50, girl->y() + 60);
  smoke->setTouchable(false);
  _scene->addChild(smoke);
  return smoke;
}

void GameSceneNine::win() {
  isOver = true;
  caibi->setVisible(false);
  auto smoke = smokeOnGoddess();
  if (!smoke) {
    // Without the common smoke the goddess goes straight to work.
    girl->gotoAndPlay("xiao");
    moveBy(*this, girl, -80, -140, 2.3, [this] { makeUp(); });
    return;
  }
  Clip* s = smoke.get();
  addScript(s, 25, [this] { girl->gotoAndPlay("xiao"); });
  addScript(s, 34, [this, s] {
    removeScript(s);
    s->removeFromParent(true);
    moveBy(*this, girl, -80, -140, 2.3, [this] { makeUp(); });
  });
}

void GameSceneNine::makeUp() {
  girl->gotoAndPlay("hua");
  playEffect(kMakeUp);
  yan->setLoop(false);
  yan->gotoAndPlay("normal");
  yan->setVisible(true);
  addScript(yan, 63, [this] {
    removeScript(yan);
    yan->setVisible(false);
    auto smoke = smokeOnGoddess();
    if (!smoke) {
      long_->gotoAndPlay("fly");
      dragonFlies();
      return;
    }
    Clip* s = smoke.get();
    addScript(s, 25, [this] { long_->gotoAndPlay("fly"); });
    addScript(s, 34, [this, s] {
      removeScript(s);
      s->removeFromParent(true);
      dragonFlies();
    });
  });
}

void GameSceneNine::dragonFlies() {
  playEffect(kSurprise);
  xiaotovu->gotoAndPlay("jingdai");
  girl->gotoAndPlay("jing");
  _scene->setChildIndex(long_, _scene->childIndex(qiangshi));
  playEffect(kRoar);
  auto flight = animate(long_->self(), 2.3, {{"x", long_->x() + 200}, {"y", -long_->height()}});
  auto landed = [this] {
    long_->setVisible(false);
    setTimeout(0.6, [this] { gameWin(kWinMessage); });
  };
  if (flight) flight->setOnComplete(guard(landed));
  else landed();
}
