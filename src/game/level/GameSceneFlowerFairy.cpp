/*
 * Runs a puzzle level in which touches lead to losses and a run of sideways shakes leads to the
 * win. onInit binds the scene, after which onLevelTouch picks a loss by name while
 * onLeftRightShaking and onFrame together count shakes within a time window. Whichever comes first
 * sets isOver, which shuts out the rest. Every ending is then a nested chain of timers, tweens and
 * frame scripts, each step starting the next, until gameWin or gameOver is called. _ready tells
 * the win whether there are pieces to act with.
 */
#include "game/level/GameSceneFlowerFairy.h"
#include "game/level/SceneBinder.h"

#include <string>
#include <utility>

#include "game/Game.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameSceneFlowerFairy, "game.level.GameSceneFlowerFairy")

namespace {

// Sound table ids (sound.xml).
constexpr int kClockHit = 1;
constexpr int kTransform = 2;  // the blossom turning into the fairy and back
constexpr int kSpell = 3;
constexpr int kPeck = 4;
constexpr int kEat = 5;
constexpr int kFireBreath = 6;
constexpr int kLaugh = 7;
constexpr int kThud = 8;       // the hero falling down; the hen bumping the cage
constexpr int kThrow = 9;      // the cage flying off; the clock falling
constexpr int kWakeUp = 10;

constexpr float kSceneTop = 154;
constexpr float kTableX = 228.6f;
constexpr int kShakesToWin = 4;

}  // namespace

GameSceneFlowerFairy::GameSceneFlowerFairy()
    : LevelRef("GameSceneFlowerFairy",
               {"GameSceneFlowerFairy/tips.xml", "GameSceneFlowerFairy/sound.xml",
                "GameSceneFlowerFairy/sound/penhuo.mp3", "GameSceneFlowerFairy/sound/jiao.mp3",
                "GameSceneFlowerFairy/sound/fashu.mp3", "GameSceneFlowerFairy/sound/chi.mp3",
                "GameSceneFlowerFairy/sound/bianshen.mp3", "GameSceneFlowerFairy/GameSceneFlowerFairy.xml",
                "GameSceneFlowerFairy/GameSceneFlowerFairy.png", "GameSceneFlowerFairy/GameSceneFlowerFairy.bytes"}) {}

bool GameSceneFlowerFairy::bindScene() {
  _scene = createSprite("spr_game");
  if (!_scene) {
    log("GameSceneFlowerFairy 没有场景", "spr_game");
    return false;
  }
  addChild(_scene);
  const Rect b = _scene->localBounds();
  // The pivot goes to the middle of the top edge, so the scene is placed by that point. Bounds
  // that start at x 10 and are 600 wide give a pivot x of 310.
  _scene->setPivot(b.x + b.width / 2, b.y);
  align(_scene.get(), std::nullopt, std::nullopt, kSceneTop);

  SceneBinder bind("GameSceneFlowerFairy", _scene.get());
  man = bind.clip("man");
  hand = bind.clip("hand");
  ji = bind.clip("ji");
  girl = bind.clip("girl");
  clock = bind.clip("clock");
  book = bind.image("book");
  lajiao = bind.image("lajiao");
  shucai = bind.image("shucai");
  flower = bind.image("flower");
  if (!bind.complete()) return false;
  // Set only once each piece has been found; showFairy reads it before it touches any of them,
  // since shakes are heard even when binding failed.
  _ready = true;
  return true;
}

void GameSceneFlowerFairy::onInit() {
  createYellowBg();
  // Shakes are heard whatever the scene holds: without its pieces the trick still wins.
  setOnShaking(nullptr);
  if (!bindScene()) return;

  man->gotoAndPlay("normal");
  hand->gotoAndStop("normal");
  ji->gotoAndStop("normal");
  clock->gotoAndStop("normal");
  girl->gotoAndStop("normal");
  hand->setVisible(false);
  girl->setVisible(false);

  addEventListener(events::kTouch, [this](Event& e) { onLevelTouch(e); });
}

void GameSceneFlowerFairy::onLevelTouch(Event& e) {
  const Touch* t = e.getTouch(this, TouchPhase::Began);
  if (!t || isOver || !t->target) return;
  // Unnamed parts of a clip (the hen's feathers, its cage) answer by the clip's name.
  const DisplayObject* target = t->target;
  std::string name = target->name() ? *target->name() : std::string();
  // Only the direct parent is tried, so a part nested two levels deep without names does not
  // answer.
  if (name.empty() && target->parent() && target->parent()->name()) name = *target->parent()->name();

  // Chili and vegetables share one ending, and in both cases it is the chili that gets eaten.
  if (name == "lajiao" || name == "shucai") chiliLoss();
  else if (name == "ji") henLoss();
  else if (name == "book") bookLoss();
}

void GameSceneFlowerFairy::onLeftRightShaking() {
  if (isOver) return;
  // Each shake restarts the window, so the limit applies to the gap between two shakes and not to
  // the whole run.
  curTime = 0;
  ++shakeCount;
  if (shakeCount < kShakesToWin) return;
  // Set before the delay, so a touch during these 0.4 s cannot start a loss.
  isOver = true;
  setTimeout(0.4, [this] { showFairy(); });
}

void GameSceneFlowerFairy::onFrame() {
  LevelRef::onFrame();
  if (isOver || shakeCount <= 0) return;
  // With the limit at 60, a shake that comes after 59 updates still counts; the 60th update clears
  // the count and the next shake is number one again.
  if (++curTime >= shakeTimeLimit) shakeCount = 0;
}

void GameSceneFlowerFairy::tweenThen(DisplayObject* node, double time, const TweenObj& to,
                                     std::function<void()> then) {
  // The guard wraps the callback because the tween may finish after the level has gone. The
  // callback hangs on the tween, so it runs only if animate returned one.
  auto tween = animate(node->self(), time, to);
  if (tween && then) tween->setOnComplete(guard(std::move(then)));
}

Point GameSceneFlowerFairy::flowerCentre() const {
  // This is the centre only while x and y are the image's top left corner: at (300, 500) with a
  // size of 40 by 60 it gives (320, 530). A moved pivot would put the smoke in the wrong place.
  return {flower->x() + flower->width() / 2, flower->y() + flower->height() / 2};
}

// ---- the win -------------------------------------------------------------------------------

void GameSceneFlowerFairy::showFairy() {
  isOver = true;
  if (!_ready) {
    // No scene to act in: the trick still ends the level.
    setTimeout(2, [this] { gameWin(kWinMessage); });
    return;
  }
  clock->gotoAndPlay("down");
  playEffect(kThrow);
  // Frame 53 of the fall is the moment of the hit; the burst, the sound and the rest of the win
  // hang on it.
  addScript(clock, 53, [this] {
    removeScript(clock);  // once, even if the fall is played again
    auto burst = createCommonImg("b1");
    if (burst) {
      burst->setPosition(man->x(), man->y() - man->height() + 10);
      burst->setScale(0.6f);
      _scene->addChild(burst);
      // The burst has just been added on top, and the clock takes its index to lie over it. With
      // the burst at 9 and the clock at 4, taking the clock out drops the burst to 8 and the clock
      // goes in at 9.
      _scene->setChildIndex(clock, _scene->childIndex(burst.get()));
    }
    playEffect(kClockHit);
    // The burst is captured by shared pointer and may be null, in which case the win goes on
    // without it.
    setTimeout(0.15, [this, burst] {
      if (burst) burst->removeFromParent(true);
      man->setVisible(false);
      hand->setVisible(true);
      hand->gotoAndStop("yun");
      setTimeout(1, [this] {
        playEffect(kTransform);
        const Point c = flowerCentre();
        // The first callback swaps the blossom for the fairy, the second carries the chain on.
        // Both smoke effects of this level are used in this way.
        createYanwu(
            _scene.get(), c.x, c.y,
            [this] {
              flower->setVisible(false);
              girl->setVisible(true);
            },
            [this] {
              setTimeout(0.5, [this] {
                girl->gotoAndPlay("normal");
                addScript(girl, 52, [this] {
                  removeScript(girl);
                  setTimeout(1, [this] { fairyCasts(); });
                });
              });
            });
      });
    });
  });
}

void GameSceneFlowerFairy::fairyCasts() {
  girl->gotoAndStop("magic");
  setTimeout(0.3, [this] {
    _light = createCommonImg("light");
    if (!_light) {
      log("GameSceneFlowerFairy 没有光芒图片", "img_light");
      _light = std::make_shared<Sprite>();  // an empty stand-in keeps the chain going
    }
    // The light starts small and faint at the middle of the chili's top edge and grows to full
    // size as the spell sounds.
    _light->setPosition(lajiao->x() + lajiao->width() / 2, lajiao->y());
    _light->setAlpha(0.3f);
    _light->setScale(0.7f);
    _scene->addChild(_light);
    playEffect(kSpell);
    tweenThen(_light.get(), 0.6, {{"alpha", 1}, {"scale", 1}}, [this] { mealIsReady(); });
  });
}

void GameSceneFlowerFairy::mealIsReady() {
  // The light is only hidden here, not removed, because the second timer below shows it again at
  // another place.
  _light->setVisible(false);
  ji->setVisible(false);
  lajiao->setVisible(false);
  shucai->setVisible(false);
  hand->gotoAndStop("changeFood");
  // Both timers count from now, so the fairy stands for 1.6 - 0.6 = 1 s before the light returns.
  // Changing one delay changes that gap.
  setTimeout(0.6, [this] { girl->gotoAndStop("stand"); });
  setTimeout(1.6, [this] {
    _light->setPosition(402, 606);
    _light->setScale(0.7f);
    _light->setAlpha(0.3f);
    _light->setVisible(true);
    tweenThen(_light.get(), 0.3, {{"alpha", 1}, {"scale", 1}}, [this] {
      // This is the light's last use; the member is cleared along with its place in the scene.
      _light->removeFromParent(true);
      _light.reset();
      girl->setVisible(false);
      setTimeout(0.3, [this] {
        playEffect(kTransform);
        const Point c = flowerCentre();
        createYanwu(
            _scene.get(), c.x, c.y, [this] { flower->setVisible(true); },
            [this] {
              // From here to the win takes 2 + 1.5 + 2 = 5.5 s: the wait, the surprised pose and
              // the laugh.
              setTimeout(2, [this] {
                hand->gotoAndStop("food");
                man->setVisible(true);
                man->gotoAndStop("jingya");
                playEffect(kWakeUp);
                setTimeout(1.5, [this] {
                  man->gotoAndPlay("happy");
                  playEffect(kLaugh);
                  setTimeout(2, [this] { gameWin(kWinMessage); });
                });
              });
            });
      });
    });
  });
}

// ---- the losses ----------------------------------------------------------------------------

void GameSceneFlowerFairy::runToTable(std::function<void()> then) {
  man->gotoAndStop("run");
  // 0.2 times 2 matches the 0.4 s of the tween below, and bookLoss keeps the same relation with
  // 0.2, 6 and 1.2. Change the numbers together, or the running and the movement no longer end at
  // the same time.
  setRunAction(man->self(), 0.2, 2);
  tweenThen(man, 0.4, {{"x", kTableX}}, std::move(then));
}

// The delays add up to 0.4 + 0.3 + 0.3 + 2 + 1.2 = 4.2 s from the touch to the end of the level.
void GameSceneFlowerFairy::chiliLoss() {
  isOver = true;
  runToTable([this] {
    hand->setVisible(true);
    man->gotoAndStop("getFood");
    setTimeout(0.3, [this] {
      // The hand is a clip of its own, shown for the reach alone, so it has to go before the
      // eating pose starts.
      hand->setVisible(false);
      lajiao->setVisible(false);
      man->gotoAndStop("eatLajiao");
      playEffect(kEat);
      setTimeout(0.3, [this] {
        man->gotoAndPlay("fire");
        playEffect(kFireBreath);
        setTimeout(2, [this] {
          man->gotoAndStop("die");
          playEffect(kThud);
          setTimeout(1.2, [this] { gameOver(kChiliMessage); });
        });
      });
    });
  });
}

void GameSceneFlowerFairy::henLoss() {
  isOver = true;
  runToTable([this] {
    man->gotoAndStop("getJiLong1");
    setTimeout(0.5, [this] {
      man->gotoAndStop("getJiLong2");
      ji->gotoAndStop("getJiLong");
      setTimeout(0.4, [this] {
        ji->gotoAndPlay("chickenJump");
        // The sounds follow frames of the hen's jump rather than timers, so they keep step with
        // it; frame 87 then turns the jump into the attack.
        addScript(ji, 29, [this] { playEffect(kThud); });
        addScript(ji, 46, [this] { playEffect(kThrow); });
        addScript(ji, 87, [this] {
          removeScript(ji);  // the attack starts once
          ji->setLoop(true);
          playEffect(kPeck);
          ji->gotoAndPlay("attck");
          man->gotoAndPlay("hit");
          setTimeout(2, [this] {
            // The attack loops until this timer, 2 s after it began, lets the hen stand and the
            // hero fall.
            ji->setLoop(false);
            ji->gotoAndPlay("stand");
            man->gotoAndStop("die");
            playEffect(kThud);
            setTimeout(2, [this] { gameOver(kHenMessage); });
          });
        });
      });
    });
  });
}

void GameSceneFlowerFairy::bookLoss() {
  isOver = true;
  man->gotoAndStop("run2");
  setRunAction(man->self(), 0.2, 6);
  tweenThen(man, 1.2, {{"x", 256.7}, {"y", 588.7}}, [this] {
    // Looping is off so that the grab plays once; it goes on again before "lookBook", and the
    // eating pose depends on it too.
    man->setLoop(false);
    man->gotoAndPlay("getBook");
    addScript(man, 125, [this] {
      // Only the script on this frame is removed, by its number.
      removeScript(man, 125);  // picked up once
      book->setVisible(false);
      setTimeout(0.2, [this] {
        man->gotoAndStop("run3");
        setRunAction(man->self(), 0.2, 6);
        tweenThen(man, 1.2, {{"x", 241}, {"y", 665.05}}, [this] {
          man->setLoop(true);
          man->gotoAndPlay("lookBook");
          hand->setVisible(true);
          hand->gotoAndStop("book");
          setTimeout(2, [this] {
            man->gotoAndPlay("eatBook");
            hand->setLoop(true);
            hand->gotoAndPlay("eatBook");
            // This script is left in place, so the chewing can sound again each time the looping
            // clip reaches frame 167, until the fall 2.2 s later.
            addScript(man, 167, [this] { playEffect(kEat); });
            setTimeout(2.2, [this] {
              hand->setVisible(false);
              man->gotoAndStop("die");
              playEffect(kThud);
              setTimeout(2, [this] { gameOver(kBookMessage); });
            });
          });
        });
      });
    });
  });
}
