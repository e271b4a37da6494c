/*
 * Runs a puzzle level with one win by dragging and three losses by touch. The hero can be dragged
 * about: onHeroDropped starts the win if he lands on the egg and otherwise glides him home.
 * onLevelTouch starts a loss by the name of the thing touched, and a loss first calls freezeHero
 * so that no drag or glide disturbs its own movements. The endings are nested chains built from
 * tweenBy, walk, timers and frame scripts. They share one blast, one bubble and one footstep
 * sound, so each of these must be finished with before it is used again.
 */
#include "game/level/GameSceneFourteen.h"
#include "game/level/SceneBinder.h"

#include <string>
#include <utility>
#include <vector>

#include "game/Game.h"
#include "game/utils/DialogTail.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameSceneFourteen, "game.level.GameSceneFourteen")

namespace {

// Sound table ids (sound.xml).
constexpr int kRebound = 1;
constexpr int kFlying = 2;
constexpr int kHatch = 3;
constexpr int kCooked = 4;
constexpr int kBang = 5;
constexpr int kThrow = 6;
constexpr int kExplosion = 7;
constexpr int kGlow = 8;
constexpr int kSteps = 9;
constexpr int kHurt = 10;

}  // namespace

GameSceneFourteen::GameSceneFourteen()
    : LevelRef("GameSceneFourteen",
               {"GameSceneFourteen/tips.xml", "GameSceneFourteen/sound.xml", "GameSceneFourteen/sound/shutou.mp3",
                "GameSceneFourteen/sound/fuhua.mp3", "GameSceneFourteen/sound/feixing.mp3",
                "GameSceneFourteen/sound/fantan.mp3", "GameSceneFourteen/GameSceneFourteen.xml",
                "GameSceneFourteen/GameSceneFourteen.png", "GameSceneFourteen/GameSceneFourteen.bytes"}) {}

bool GameSceneFourteen::bindScene() {
  _scene = createSprite("spr_game");
  if (!_scene) {
    log("神鸟蛋：没有场景 spr_game");
    return false;
  }
  addChild(_scene);
  _scene->alignPivotToCenter();
  align(_scene.get());

  SceneBinder bind("神鸟蛋", _scene.get());
  xiaotovu = bind.clip("xiaotovu");
  egg = bind.clip("egg");
  xiaoniao = bind.clip("xiaoniao");
  yan = bind.clip("yan");
  guang = bind.clip("guang");
  pen = bind.clip("pen");
  feiji = bind.clip("feiji");
  jiyi = bind.image("jiyi");
  shitou = bind.image("shitou");
  yongjian = bind.image("yongjian");
  return bind.complete();
}

void GameSceneFourteen::onInit() {
  createYellowBg();
  // Without its pieces the scene cannot be played; the HUD still leads out.
  if (!bindScene()) return;

  xiaotovu->gotoAndPlay("normal");
  egg->gotoAndPlay("normal");
  yan->gotoAndPlay("normal");
  feiji->gotoAndPlay("normal");
  xiaoniao->setVisible(false);
  pen->setVisible(false);
  guang->setVisible(false);
  // Takes this clip out of touch handling, so it cannot catch a touch meant for something else.
  yan->setTouchable(false);
  xiaotovu->setTouchGroup(true);  // a touch on any part of him is a touch of the hero

  addEventListener(events::kTouch, [this](Event& e) { onLevelTouch(e); });

  // The hero's home: a missed drop glides back to it, and the win starts from it.
  _heroStart = {xiaotovu->x(), xiaotovu->y()};
  setDragEvent(xiaotovu->self(), [this](DisplayObject*) { onHeroDropped(); },
               [this] {
                 // A new drag takes over from a glide still under way.
                 if (_glide) Game::juggler().removeTween(_glide.get());
                 _glide.reset();
               });
}

// Acts as the finger goes down, on the target's name or, if it has none, its direct parent's. The
// hero and the egg match none of the three names, so touching them starts no loss and leaves the
// drag to do its work.
void GameSceneFourteen::onLevelTouch(Event& e) {
  const Touch* t = e.getTouch(this, TouchPhase::Began);
  if (!t || !t->target || isOver) return;
  const DisplayObject* target = t->target;
  std::string name = target->name().value_or("");
  if (name.empty() && target->parent()) name = target->parent()->name().value_or("");
  if (name == "shitou") stoneLoss();
  else if (name == "yongjian") fireLoss();
  else if (name == "jiyi") wingLoss();
}

void GameSceneFourteen::onHeroDropped() {
  // A finger may still hold the hero when a loss begins. Without this test, letting go would start
  // a glide home that pulls against the loss's own tweens.
  if (_heroFrozen) return;
  // The win does not freeze the hero, so he may be dropped again while it runs; isOver then keeps
  // it from starting twice and he just glides home.
  if (!isOver && hitObjects(xiaotovu, egg)) {
    startWin();
    return;
  }
  // Kept so that a new drag, the win or a loss can take the tween out before moving him.
  _glide = animate(xiaotovu->self(), 0.3, {{"x", _heroStart.x}, {"y", _heroStart.y}});
}

void GameSceneFourteen::freezeHero() {
  _heroFrozen = true;
  xiaotovu->setTouchable(false);
  removeDragEvent(xiaotovu);
  if (_glide) Game::juggler().removeTween(_glide.get());
  _glide.reset();
}

void GameSceneFourteen::tweenBy(DisplayObject* node, float dx, float dy, double seconds, std::function<void()> then) {
  // The target is worked out from the position at the moment of the call, so moves made one after
  // another add up, and a setPosition between them shifts all that follow.
  auto tween = animate(node->self(), seconds, {{"x", node->x() + dx}, {"y", node->y() + dy}});
  if (tween && then) tween->setOnComplete(guard(std::move(then)));
}

// The hero walks by (dx, dy) to footsteps that stop when he arrives.
void GameSceneFourteen::walk(float dx, float dy, double seconds, std::function<void()> then) {
  _walkID = playEffect(kSteps);
  tweenBy(xiaotovu, dx, dy, seconds, [this, then = std::move(then)] {
    removeSoundFormID(_walkID);
    // The id is cleared before the next step runs, because that step may be another walk, as in
    // fireLoss, which stores its own id here. Clearing it afterwards would lose the new sound's id
    // and leave the footsteps on.
    _walkID = -1;
    if (then) then();
  });
}

void GameSceneFourteen::addBoom(float x, float y, float scale) {
  // Only one blast is on the scene at a time; an earlier one is taken off first.
  if (_boom) _boom->removeFromParent(true);
  _boom = createCommonClip("boom");
  if (!_boom) return;  // logged by the asset library; the ending goes on without the blast
  _boom->setPosition(x, y);
  _boom->setScale(scale);
  _scene->addChild(_boom);
}

// ---- the win: brooding the egg ----

void GameSceneFourteen::startWin() {
  // The steps add up to 1.2 + 1 + 0.8 + 3.1 = 6.1 s from the drop to the win.
  isOver = true;
  if (_glide) Game::juggler().removeTween(_glide.get());
  // The glide has to go before the hero is set back at home, or it would go on moving him.
  _glide.reset();
  xiaotovu->setPosition(_heroStart.x, _heroStart.y);
  xiaotovu->gotoAndPlay("fu");
  setTimeout(1.2, [this] {
    playEffect(kHatch);
    guang->setVisible(true);
    const int glowID = playEffect(kGlow);
    setTimeout(1, [this, glowID] {
      guang->setVisible(false);
      removeSoundFormID(glowID);
      xiaotovu->gotoAndPlay("meng3");
      egg->gotoAndPlay("lie");
      xiaoniao->setVisible(true);
      xiaoniao->gotoAndPlay("normal");
      setTimeout(0.8, [this] {
        xiaotovu->setVisible(false);
        playEffect(kFlying);
        xiaoniao->gotoAndPlay("fei");
        // The bird climbs 450 and drifts 50 to the left; its arrival, not a timer, ends the level.
        tweenBy(xiaoniao, -50, -450, 3.1, [this] {
          xiaoniao->setVisible(false);
          gameWin(kWinMessage);
        });
      });
    });
  });
}

// ---- the stone thrown at the egg ----

void GameSceneFourteen::stoneLoss() {
  isOver = true;
  freezeHero();
  xiaotovu->gotoAndPlay("jian");
  setTimeout(0.3, [this] {
    shitou->setVisible(false);
    xiaotovu->gotoAndPlay("diu1");
    playEffect(kThrow);
    setTimeout(0.3, [this] {
      xiaotovu->gotoAndPlay("diu2");
      // Offsets from the stone's resting place: the jump to (-20, -120) brings it level with the
      // throw, the flight takes it to (-140, -80), and the rebound in stoneHitsEgg to (0, -120),
      // straight above where it lay.
      shitou->setPosition(shitou->x() - 20, shitou->y() - 120);
      shitou->setVisible(true);
      tweenBy(shitou, -120, 40, 0.1, [this] { stoneHitsEgg(); });
    });
  });
}

void GameSceneFourteen::stoneHitsEgg() {
  // Looping is off so that "light" plays through once, and the two scripts below are reached in
  // turn.
  egg->setLoop(false);
  playEffect(kRebound);
  egg->gotoAndPlay("light");
  _bubble = createDialog("blue", kStoneBubble, 18, true);
  if (_bubble) {
    _scene->addChild(_bubble);
    pointDialogAt(*_bubble, mouthOf(*egg, *_scene, true));  // the bird speaks from its egg
  }
  addScript(egg, 60, [this] { egg->gotoAndPlay("normal"); });
  // Fires before the script above although it is added after it: the stone flies back at frame 40,
  // and the egg returns to its normal pose at frame 60.
  addScript(egg, 40, [this] {
    tweenBy(shitou, 140, -40, 0.1, [this] {
      playEffect(kBang);
      addBoom(xiaotovu->x(), xiaotovu->y() + 50, 0.6f);
      playEffect(kHurt);
      shitou->setVisible(false);
      setTimeout(1.2, [this] {
        if (_boom) _boom->removeFromParent(true);
        _boom.reset();
        xiaotovu->gotoAndPlay("die");
        setTimeout(0.5, [this] { gameOver(kStoneMessage); });
      });
    });
  });
}

// ---- the egg cast into the fire pool ----

void GameSceneFourteen::fireLoss() {
  isOver = true;
  freezeHero();
  walk(-180, 0, 1.1, [this] {
    // Undoes the walk in the same step as the change of pose, so the two belong together. From x
    // 400 he walks to 220, is set back to 400, and the next walk takes him to 450.
    xiaotovu->setX(xiaotovu->x() + 180);
    xiaotovu->gotoAndPlay("bao");
    setTimeout(0.2, [this] {
      xiaotovu->gotoAndPlay("baoqi");
      // The egg clip stays where it is and is only hidden while the hero carries it; it comes back
      // for the throw.
      egg->setVisible(false);
      walk(50, -150, 1.1, [this] {
        egg->setVisible(true);
        xiaotovu->gotoAndPlay("ren");
        playEffect(kThrow);
        _bubble = createDialog("blue", kFireBubble, 18, true);
        if (_bubble) {
          _scene->addChild(_bubble);
          pointDialogAt(*_bubble, mouthOf(*xiaotovu, *_scene, true));
        }
        egg->gotoAndPlay("beidiu");
        setTimeout(0.2, [this] {
          egg->setLoop(false);
          egg->gotoAndPlay("chenxiaqu");
          // The sinking plays once and at frame 102 gives way to a loop, which fills the time
          // until the timer below, 2 s after the sinking began, shows the egg cooked.
          addScript(egg, 102, [this] {
            egg->setLoop(true);
            egg->gotoAndPlay("sq");
          });
          setTimeout(2, [this] {
            egg->setLoop(false);
            if (_bubble) _bubble->removeFromParent(true);
            _bubble.reset();
            playEffect(kCooked);
            egg->gotoAndPlay("shu");
            xiaotovu->gotoAndPlay("mengbi");
            setTimeout(1, [this] { gameOver(kFireMessage); });
          });
        });
      });
    });
  });
}

// ---- the plane mended with the wing ----

void GameSceneFourteen::wingLoss() {
  isOver = true;
  freezeHero();
  walk(-50, -60, 0.6, [this] {
    xiaotovu->gotoAndPlay("jian");
    setTimeout(0.2, [this] {
      // Takes back the walk to the wing as the pose changes. From (300, 400) he goes to (250,
      // 340), back to (300, 400), then by the two tweens to (200, 450) and (210, 620), and at last
      // to the mark at (300, 400).
      xiaotovu->setPosition(xiaotovu->x() + 50, xiaotovu->y() + 60);
      jiyi->setVisible(false);
      _heroMark = {xiaotovu->x(), xiaotovu->y()};
      xiaotovu->gotoAndPlay("jianjiyi");
      // The footsteps are started by hand and not through walk, because one sound has to last over
      // both tweens; it is stopped when the second one ends.
      _walkID = playEffect(kSteps);
      tweenBy(xiaotovu, -100, 50, 0.6, [this] {
        tweenBy(xiaotovu, 10, 170, 1.2, [this] {
          removeSoundFormID(_walkID);
          _walkID = -1;
          xiaotovu->setPosition(_heroMark.x, _heroMark.y);
          xiaotovu->gotoAndPlay("xiu");
          setTimeout(0.8, [this] {
            pen->setVisible(true);
            pen->setLoop(false);
            pen->gotoAndPlay("normal");
            // The blast comes on frame 44 of this clip, which plays once, and is cleared 1 s
            // later.
            addScript(pen, 44, [this] {
              addBoom(pen->x(), pen->y() + 10, 1);
              playEffect(kExplosion);
              setTimeout(1, [this] {
                xiaotovu->setLoop(false);
                xiaotovu->gotoAndPlay("hei");
                if (_boom) _boom->removeFromParent(true);
                _boom.reset();
                feiji->gotoAndPlay("buding");
                // The level ends on a frame of the hero's last animation and not on a timer, so a
                // change to that clip must keep frame 104 within reach.
                addScript(xiaotovu, 104, [this] { gameOver(kWingMessage); });
              });
            });
          });
        });
      });
    });
  });
}
