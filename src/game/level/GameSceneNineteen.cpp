/*
 * Plays a scene in which a touch on the hero, the stone, the code or the unseen climbing spot
 * picks a route: three scripted losses, or the scan that leads to the win. onInit binds the named
 * pieces, sets their starting states and then listens for touches. Each route sets isOver first,
 * so the touch handler cannot start a second one. A route is a chain of moves, timeouts and frame
 * scripts, each step started from the callback of the one before. On the winning route scanCode
 * ends by setting istree, which lets onLeftRightShaking count shakes until redEnvelope runs.
 */
#include "game/level/GameSceneNineteen.h"

#include <string>
#include <utility>

#include "game/Game.h"
#include "game/level/LevelMoves.h"
#include "game/level/SceneBinder.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameSceneNineteen, "game.level.GameSceneNineteen")

namespace {

// Sound table ids (sound.xml).
constexpr int kEnvelope = 1;
constexpr int kClimb = 2;
constexpr int kPage = 3;
constexpr int kShakeTree = 4;
constexpr int kCry = 5;
constexpr int kThrow = 6;
constexpr int kBang = 7;
constexpr int kSlyLaugh = 9;
constexpr int kGlow = 10;

constexpr int kShakesToWin = 3;
constexpr double kShakeWindow = 1;  // seconds allowed between two counted shakes

}  // namespace

GameSceneNineteen::GameSceneNineteen()
    : LevelRef("GameSceneNineteen",
               {"GameSceneNineteen/tips.xml", "GameSceneNineteen/sound.xml", "GameSceneNineteen/sound/yaoshu.mp3",
                "GameSceneNineteen/sound/xianshi.mp3", "GameSceneNineteen/sound/pashu.mp3",
                "GameSceneNineteen/sound/hongbao.mp3", "GameSceneNineteen/GameSceneNineteen.xml",
                "GameSceneNineteen/GameSceneNineteen.bytes", "GameSceneNineteen/GameSceneNineteen.atf"}) {}

// False means that the scene sprite or one of its pieces was not found; the piece pointers may
// then be null and must not be used.
bool GameSceneNineteen::bindScene() {
  _scene = createSprite("spr_game");
  if (!_scene) {
    log("摇钱树：没有场景 spr_game");
    return false;
  }
  addChild(_scene);
  _scene->alignPivotToCenter();
  align(_scene.get());

  SceneBinder bind("摇钱树", _scene.get());
  xiaotovu = bind.clip("xiaotovu");
  tree = bind.clip("tree");
  iPhone = bind.clip("iPhone");
  pelice = bind.clip("pelice");
  shitou = bind.clip("shitou");
  yuanbao = bind.clip("yuanbao");
  select = bind.image("select");
  code = bind.image("code");
  // This image is a child of the tree, not of the scene, so it is looked up there. The tree may
  // itself have failed to bind, hence the null check before the lookup.
  treeYuanbao = bind.need(tree ? tree->childByName<Image>("treeYuanbao") : nullptr, "treeYuanbao");
  return bind.complete();
}

void GameSceneNineteen::onInit() {
  createYellowBg();
  // Without its pieces the scene cannot be played; the HUD still leads out.
  if (!bindScene()) return;

  xiaotovu->gotoAndPlay("normal");
  tree->gotoAndPlay("normal");
  iPhone->gotoAndPlay("normal");
  shitou->gotoAndPlay("normal");
  yuanbao->gotoAndPlay("normal");
  tree->setTouchable(false);
  iPhone->setVisible(false);
  pelice->gotoAndPlay("no");
  pelice->setVisible(false);
  // Made transparent rather than hidden, because it still has to take the touch that starts
  // climbLoss.
  select->setAlpha(0);
  // A touch on any part of the hero or the stone is a touch of the whole figure.
  xiaotovu->setTouchGroup(true);
  shitou->setTouchGroup(true);

  setOnShaking(nullptr);
  addEventListener(events::kTouch, [this](Event& e) { onLevelTouch(e); });
}

void GameSceneNineteen::onLevelTouch(Event& e) {
  const Touch* t = e.getTouch(this, TouchPhase::Began);
  if (!t || !t->target || isOver) return;
  const DisplayObject* target = t->target;
  std::string name = target->name().value_or("");
  // An unnamed part counts as its direct parent, one level up and no further. A name that matches
  // none of the four leaves the level open for another touch.
  if (name.empty() && target->parent()) name = target->parent()->name().value_or("");
  if (name == "xiaotovu") shakeLoss();
  else if (name == "select") climbLoss();
  else if (name == "shitou") stoneLoss();
  else if (name == "code") scanCode();
}

// ---- shaking the tree: a policeman takes the hero away ----

void GameSceneNineteen::shakeLoss() {
  isOver = true;
  xiaotovu->gotoAndPlay("xmove");
  moveBy(*this, xiaotovu, -110, -15, 1, [this] {
    // The tree's shaking draws the hero at the trunk and the ingot at its foot, which he grabs.
    xiaotovu->setVisible(false);
    yuanbao->setVisible(false);
    tree->gotoAndPlay("yao");
    playEffect(kShakeTree);
    setTimeout(1, [this] {
      pelice->setVisible(true);
      pelice->gotoAndPlay("move");
      moveBy(*this, pelice, 240, -145, 1.6, [this] {
        pelice->gotoAndPlay("zhan");
        _bubble = createDialog("blue", kShakeBubble, 23);
        if (_bubble) {
          _bubble->setPosition(pelice->x() - 140, pelice->y() - 80);
          _scene->addChild(_bubble);
        }
        xiaotovu->gotoAndPlay("haipa");
        // The hero is still where his walk ended, so he reappears 135 left of and 5 above his
        // starting place (-110 - 25, -15 + 10).
        xiaotovu->setPosition(xiaotovu->x() - 25, xiaotovu->y() + 10);
        xiaotovu->setVisible(true);
        tree->gotoAndPlay("normal");
        setTimeout(0.6, [this] {
          if (_bubble) _bubble->removeFromParent(true);
          _bubble.reset();
          xiaotovu->setVisible(false);
          pelice->gotoAndPlay("zhua");
          playEffect(kCry);
          // The exact reverse of the entry move (240, -145), so the policeman leaves by the way he
          // came.
          moveBy(*this, pelice, -240, 145, 1.8, [this] {
            pelice->setVisible(false);
            gameOver(kShakeMessage);
          });
        });
      });
    });
  });
}

// ---- climbing the tree: the ingots are paper ----

void GameSceneNineteen::climbLoss() {
  isOver = true;
  xiaotovu->gotoAndPlay("xmove");
  moveBy(*this, xiaotovu, -110, -15, 1, [this] {
    // The climb draws the tree's ingots itself from here on, so the tree's own go now.
    treeYuanbao->setVisible(false);
    // Undoes the walk's (-110, -15): the climbing animation is played from the hero's starting
    // place.
    xiaotovu->setPosition(xiaotovu->x() + 110, xiaotovu->y() + 15);
    xiaotovu->setLoop(false);
    xiaotovu->gotoAndPlay("pa");
    playEffect(kClimb);
    addScript(xiaotovu, 86, [this] { yuanbao->setVisible(false); });
    addScript(xiaotovu, 130, [this] {
      // The frame scripts go before the crying starts to loop, so that no later frame can run this
      // ending again.
      removeScript(xiaotovu);
      xiaotovu->gotoAndPlay("ku3");
      playEffect(kCry);
      xiaotovu->setLoop(true);
      setTimeout(1.2, [this] { gameOver(kClimbMessage); });
    });
  });
}

// ---- the stone thrown at the tree comes back down on the hero ----

void GameSceneNineteen::stoneLoss() {
  // From the touch to gameOver takes 3.4 seconds: 1 for the walk, four steps of 0.3, then 1.2 of
  // crying.
  isOver = true;
  xiaotovu->gotoAndPlay("xmove");
  moveBy(*this, xiaotovu, -85, 15, 1, [this] {
    xiaotovu->gotoAndPlay("jian");
    setTimeout(0.3, [this] {
      shitou->setVisible(false);
      playEffect(kThrow);
      xiaotovu->gotoAndPlay("diu1");
      setTimeout(0.3, [this] {
        shitou->setVisible(true);
        shitou->gotoAndPlay("diu");
        xiaotovu->gotoAndPlay("diu2");
        setTimeout(0.3, [this] {
          playEffect(kBang);
          shitou->gotoAndPlay("diu2");
          setTimeout(0.3, [this] {
            shitou->gotoAndPlay("diaodi");
            xiaotovu->gotoAndPlay("ku2");
            playEffect(kCry);
            setTimeout(1.2, [this] { gameOver(kStoneMessage); });
          });
        });
      });
    });
  });
}

// ---- the trick: scan the code, then shake the phone ----

void GameSceneNineteen::scanCode() {
  // Nothing is won yet, but the other routes must be closed from here on. Shakes are gated by
  // istree instead.
  isOver = true;
  xiaotovu->gotoAndPlay("sjmove");
  _scene->setChildIndex(xiaotovu, _scene->childIndex(shitou));
  moveBy(*this, xiaotovu, -165, 20, 1.6, [this] {
    xiaotovu->gotoAndPlay("sao");
    playEffect(kPage);
    iPhone->gotoAndPlay("shu");
    // The phone's layout position has to be saved before the next line overwrites it: the phone
    // starts small beside the hero and grows back to this place.
    _phoneHome = {iPhone->x(), iPhone->y()};
    iPhone->setPosition(xiaotovu->x() - 40, xiaotovu->y() - 35);
    iPhone->setScale(0.2f);
    setTimeout(0.6, [this] {
      iPhone->setVisible(true);
      auto grow = animate(iPhone->self(), 1.6, {{"scale", 1}, {"x", _phoneHome.x}, {"y", _phoneHome.y}});
      // Set when the phone has finished growing, so shakes made before that do not count.
      if (grow) grow->setOnComplete(guard([this] { istree = true; }));
    });
  });
}

void GameSceneNineteen::onLeftRightShaking() {
  if (yaoNum < kShakesToWin) {
    // Zero means that no reset is pending. The old one is cancelled so that it cannot wipe a count
    // this shake carries on.
    if (_countReset) Game::juggler().cancelCall(_countReset);
    // The window restarts with each shake, so it limits the gap and not the total time. Shakes at
    // 0, 0.8 and 1.6 seconds reach three; at 0, 0.8 and 2.0 the count is cleared at 1.8 and the
    // last shake counts as one.
    _countReset = setTimeout(kShakeWindow, [this] {
      yaoNum = 0;
      _countReset = 0;
    });
  }
  if (!istree) return;
  yaoNum += 1;
  if (yaoNum == kShakesToWin) redEnvelope();
}

void GameSceneNineteen::redEnvelope() {
  // The envelope comes once: later shakes, even after the count window closes, start nothing.
  istree = false;
  iPhone->gotoAndPlay("hb");
  playEffect(kEnvelope);
  // With the fade, gameWin comes 3.8 seconds after the third shake: 0.8 + 1.2 + 1 + 0.8.
  setTimeout(0.8, [this] {
    playEffect(kGlow);
    iPhone->gotoAndPlay("open");
    playEffect(kSlyLaugh);
    xiaotovu->gotoAndPlay("happy");
    setTimeout(1.2, [this] {
      auto fade = animate(iPhone->self(), 1, {{"alpha", 0}});
      if (!fade) return;
      fade->setOnComplete(guard([this] {
        iPhone->setVisible(false);
        setTimeout(0.8, [this] { gameWin(kWinMessage); });
      }));
    });
  });
}
