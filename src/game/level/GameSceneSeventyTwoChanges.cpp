#include "game/level/GameSceneSeventyTwoChanges.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/Game.h"
#include "game/level/LevelMoves.h"
#include "game/level/SceneBinder.h"
#include "game/level/Swipe.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameSceneSeventyTwoChanges, "game.level.GameSceneSeventyTwoChanges")

namespace {

// Sound table ids (sound.xml).
constexpr int kBianshen = 1;  // the hero transforms
constexpr int kScream = 2;
constexpr int kSlap = 3;
constexpr int kLaugh = 4;
constexpr int kCarve = 5;
constexpr int kBang = 6;
constexpr int kSweetTalk = 7;
constexpr int kCry = 8;

constexpr double kBubbleSize = 22;
// The bubble's tail points down to the right unless it is mirrored: the rival, right of his
// bubbles, gets that one; the hero, left of his, the mirrored one.
constexpr bool kTailRight = true;
constexpr float kBubbleMargin = 8;

// A swipe on the spider: the finger rises more than 40 units (about 3 mm on a phone, well past
// a tap's wobble), more up than sideways, and lifts within a second.
constexpr float kSwipeRise = 40;
constexpr double kSwipeSeconds = 1;
constexpr int kTicksPerSecond = 60;
// Each swipe lifts the spider this far, never above this line (it stays on the stage).
constexpr float kLift = 50;
constexpr float kSpiderTop = -300;

}  // namespace

GameSceneSeventyTwoChanges::GameSceneSeventyTwoChanges()
    : LevelRef("GameSceneSeventyTwoChanges",
               {"GameSceneSeventyTwoChanges/tips.xml", "GameSceneSeventyTwoChanges/sound.xml",
                "GameSceneSeventyTwoChanges/sound/kezi.mp3", "GameSceneSeventyTwoChanges/sound/jianjiao.mp3",
                "GameSceneSeventyTwoChanges/sound/enai.mp3", "GameSceneSeventyTwoChanges/sound/bianshen.mp3",
                "GameSceneSeventyTwoChanges/GameSceneSeventyTwoChanges.xml",
                "GameSceneSeventyTwoChanges/GameSceneSeventyTwoChanges.png",
                "GameSceneSeventyTwoChanges/GameSceneSeventyTwoChanges.bytes"}) {}

bool GameSceneSeventyTwoChanges::isSpiderSwipe(float rise, float sideways, double seconds) {
  return isUpStroke(rise, sideways, seconds, kSwipeRise, kSwipeSeconds);
}

bool GameSceneSeventyTwoChanges::bindScene() {
  _scene = createSprite("spr_gameScene");
  if (!_scene) {
    log("七十二变：没有场景 spr_gameScene");
    return false;
  }
  addChild(_scene);
  align(_scene.get());  // the origin at the stage's centre, laid out again on a resize

  SceneBinder bind("七十二变", _scene.get());
  tovu = bind.clip("tovu");
  yubing = bind.clip("yubing");
  yangwei = bind.clip("yangwei");
  yanwu = bind.clip("yanwu");
  heart = bind.clip("heart");
  tree = bind.node("tree");
  house = bind.node("house");
  shi = bind.node("shi");
  zhu = bind.node("zhu");
  return bind.complete();
}

void GameSceneSeventyTwoChanges::onInit() {
  createGreenBg();
  if (!bindScene()) return;

  tovu->setPosition(tree->x() + tree->width() * 0.6f, tree->y() + tree->height() * 0.9f);
  for (Clip* c : {yanwu, heart}) {
    c->stop();
    c->setVisible(false);
  }
  yangwei->gotoAndPlay("standby");
  yubing->gotoAndPlay("standby");
  tovu->gotoAndPlay("standby");
  // Just below the tree, which hides him.
  _scene->setChildIndex(tovu, std::max(0, _scene->childIndex(tree) - 1));

  setContainerIsNullTouch(_scene.get());
  setContainerTouchGroup(_scene.get());
  _scene->addEventListener(events::kTouch, [this](Event& e) { onLevelTouch(e); });
}

void GameSceneSeventyTwoChanges::onLevelTouch(Event& e) {
  const Touch* t = e.touch;
  if (!t || _isGameOver) return;
  onSwipeTouch(*t);
  if (t->phase != TouchPhase::Began || _isOver) return;
  const std::string name = t->target && t->target->name() ? *t->target->name() : std::string();
  if (name == "tree") chooseTree();
  else if (name == "shi") chooseStone();
  else if (name == "house") chooseHouse();
  else if (name == "zhu") chooseSpider();
}

// The stroke's rise counts from where the finger was when the window opened (or from where it
// went down, when later), so a finger resting on the spider before the scream still swipes.
void GameSceneSeventyTwoChanges::onSwipeTouch(const Touch& t) {
  const bool onSpider = t.target == tovu;
  switch (t.phase) {
    case TouchPhase::Began:
      if (!onSpider) break;
      _strokeId = t.id;
      _strokeStart = t.global;
      _strokeTick = gameTimeMath;
      distanceX = 0;
      break;
    case TouchPhase::Moved:
      if (!onSpider || t.id != _strokeId) {
        distanceX = 0;
      } else if (!_isZhu) {
        _strokeStart = t.global;
        _strokeTick = gameTimeMath;
      } else {
        distanceX = std::max(distanceX, _strokeStart.y - t.global.y);
      }
      break;
    case TouchPhase::Ended: {
      if (t.id != _strokeId) break;
      _strokeId = -1;
      const double seconds = double(gameTimeMath - std::max(_strokeTick, _windowTick)) / kTicksPerSecond;
      if (!_isZhu || !isSpiderSwipe(distanceX, t.global.x - _strokeStart.x, seconds)) break;
      _isWin = true;
      if (tovu->y() - kLift >= kSpiderTop) moveBy(*this, tovu, 0, -kLift, 0.3);
      break;
    }
    case TouchPhase::Stationary:
      break;
  }
}

// ---- shared steps ------------------------------------------------------------------------------

void GameSceneSeventyTwoChanges::smokeAtHero(float scale) {
  playEffect(kBianshen);
  if (scale > 0) yanwu->setScale(scale);
  yanwu->setLoop(false);
  yanwu->gotoAndPlay(0);
  yanwu->setPosition(tovu->x(), tovu->y() - tovu->height() * 0.5f);
  yanwu->setVisible(true);
  _scene->setChildIndex(yanwu, _scene->numChildren() - 1);
}

void GameSceneSeventyTwoChanges::addBubble(const char* text, bool tailRight, float x, float top) {
  _bubble = createDialog("orange", text, kBubbleSize, !tailRight);
  if (!_bubble) return;
  _scene->addChild(_bubble);
  // Placed by its drawn bounds (a mirrored box is drawn left of its origin): a bubble whose tail
  // points right ends at x, one whose tail points left begins there.
  const Rect b = _bubble->getBounds(_scene.get());
  // Kept inside the narrowest stage, a margin from its edges.
  const float minX = _scene->globalToLocal({kBubbleMargin, 0}).x;
  const float maxX = _scene->globalToLocal({Game::stageWidth() - kBubbleMargin, 0}).x - b.width;
  const float left = std::clamp(tailRight ? x - b.width : x, minX, std::max(minX, maxX));
  _bubble->setPosition(_bubble->x() + left - b.x, _bubble->y() + top - b.y);
}

void GameSceneSeventyTwoChanges::removeBubble() {
  if (_bubble) _bubble->removeFromParent(true);
  _bubble.reset();
}

// The couple come up the path to where the hero stands changed, and the rival speaks.
void GameSceneSeventyTwoChanges::coupleWalkUp(float goddessDx, float rivalDx, const char* bubble) {
  yangwei->gotoAndPlay("walk");
  animate(yubing->self(), 1, {{"x", yubing->x() + goddessDx}, {"y", yubing->y() - 150}, {"scale", 0.8}});
  auto t = animate(yangwei->self(), 1, {{"x", yangwei->x() + rivalDx}, {"y", yangwei->y() - 150}, {"scale", 0.8}});
  if (!t) return;
  t->setOnComplete(guard([this, bubble] {
    yubing->gotoAndStop("standby");
    yangwei->gotoAndStop("walk");
    addBubble(bubble, kTailRight, yangwei->x() - yangwei->width() * 0.5f, yangwei->y() - yangwei->height() * 1.3f);
  }));
}

// The couple walk on to the house far away and are gone.
void GameSceneSeventyTwoChanges::coupleLeave(double seconds, float goddessDx, float rivalDx) {
  const double farY = house->y() + house->height();
  animate(yubing->self(), seconds, {{"x", yubing->x() + goddessDx}, {"y", farY}, {"scale", 0.3}});
  auto t = animate(yangwei->self(), seconds, {{"x", yangwei->x() + rivalDx}, {"y", farY}, {"scale", 0.3}});
  if (t) t->setOnComplete(guard([this] {
    yubing->setVisible(false);
    yangwei->setVisible(false);
  }));
}

// ---- the tree, the stone and the house -------------------------------------------------------

void GameSceneSeventyTwoChanges::chooseTree() {
  _isOver = _isGameOver = true;
  tovu->gotoAndPlay("walk3");
  setRunAction(tovu->self(), 0.2);
  auto walk = animate(tovu->self(), 2, {{"x", 125}, {"y", -4}});
  if (walk) walk->setOnComplete(guard([this] {
    smokeAtHero();
    setTimeout(0.2, [this] { tovu->gotoAndPlay("tree"); });
    setTimeout(2.2, [this] { coupleWalkUp(40, 30, kTreeBubble); });
    setTimeout(4.2, [this] {
      removeBubble();
      playEffect(kCarve);
      yangwei->gotoAndPlay("write");
    });
    setTimeout(6.2, [this] {
      tovu->gotoAndPlay("treeCry");
      playEffect(kCry);
      yangwei->gotoAndPlay("walk");
      yubing->gotoAndPlay("standby");
      yangwei->setX(yangwei->x() - 20);
      _scene->setChildIndex(tovu, _scene->numChildren() - 1);
      coupleLeave(1, 30, -30);
    });
    setTimeout(8.2, [this] { gameOver(kTreeMessage); });
  }));
}

void GameSceneSeventyTwoChanges::chooseStone() {
  _isOver = _isGameOver = true;
  tovu->gotoAndPlay("walk3");
  setRunAction(tovu->self(), 0.2);
  auto walk = animate(tovu->self(), 2, {{"x", 100}, {"y", -4}});
  if (walk) walk->setOnComplete(guard([this] {
    smokeAtHero();
    setTimeout(0.2, [this] { tovu->gotoAndPlay("stone"); });
    setTimeout(2.2, [this] { coupleWalkUp(40, 0, kStoneBubble); });
    setTimeout(4.2, [this] {
      removeBubble();
      playEffect(kBang);
      yangwei->gotoAndPlay("ti");
      tovu->gotoAndPlay("stoneCry");
      moveBy(*this, tovu, 40, -100, 0.3, [this] {
        playEffect(kCry);
        yangwei->gotoAndStop("walk");
        moveBy(*this, tovu, 30, 40, 0.3, [this] {
          yangwei->gotoAndPlay("walk");
          yubing->gotoAndPlay("standby");
          _scene->setChildIndex(tovu, _scene->numChildren() - 1);
          coupleLeave(1.5, 30, 0);
        });
      });
    });
    setTimeout(6.2, [this] { gameOver(kStoneMessage); });
  }));
}

void GameSceneSeventyTwoChanges::chooseHouse() {
  _isOver = _isGameOver = true;
  tovu->gotoAndPlay("walk3");
  setRunAction(tovu->self(), 0.2);
  auto walk = animate(tovu->self(), 2, {{"x", 50}, {"y", -4}});
  if (walk) walk->setOnComplete(guard([this] {
    smokeAtHero();
    setTimeout(0.2, [this] { tovu->gotoAndPlay("house"); });
    setTimeout(2.2, [this] { coupleWalkUp(40, 0, kHouseBubble); });
    setTimeout(4.2, [this] {
      removeBubble();
      animates({yubing->self(), yangwei->self()}, 0.3, {{"x", tovu->x()}, {"y", tovu->y() - 30}, {"scale", 0.5}});
    });
    setTimeout(4.5, [this] {
      tovu->gotoAndPlay("houseCry");
      yubing->setVisible(false);
      yangwei->setVisible(false);
      setRunAction(tovu->self(), 0.1);
      playEffect(kSweetTalk);
    });
    setTimeout(5.5, [this] {
      playEffect(kCry);
      tovu->setRotation(0);
      heart->setPosition(tovu->x(), tovu->y() - tovu->height());
      heart->setVisible(true);
      heart->setLoop(false);
      heart->gotoAndPlay(0);
    });
    setTimeout(7.5, [this] { gameOver(kHouseMessage); });
  }));
}

// ---- the spider ----------------------------------------------------------------------------

void GameSceneSeventyTwoChanges::chooseSpider() {
  _isOver = true;
  tree->setTouchable(false);  // touches reach the hero behind it
  smokeAtHero();
  setTimeout(0.2, [this] {
    tovu->setPosition(tovu->x() + 20, tovu->y() - 75);
    tovu->gotoAndPlay("zhu");
  });
  setTimeout(2.2, [this] {
    yangwei->gotoAndPlay("walk");
    animate(yubing->self(), 1, {{"x", yubing->x() - 20}, {"y", yubing->y() - 150}, {"scale", 0.8}});
    auto t = animate(yangwei->self(), 1, {{"x", yangwei->x() - 80}, {"y", yangwei->y() - 150}, {"scale", 0.8}});
    if (t) t->setOnComplete(guard([this] { moveBy(*this, tovu, 0, 50, 0.5, [this] { spiderSlapped(); }); }));
  });
}

// The spider hangs before the goddess's eyes: she screams, and the swipe window is open.
void GameSceneSeventyTwoChanges::spiderSlapped() {
  _isZhu = true;
  _windowTick = gameTimeMath;
  playEffect(kScream);
  yubing->gotoAndPlay("t1");
  yangwei->gotoAndPlay("dai");
  setTimeout(3, [this] {
    _isGameOver = true;
    if (_isWin) spiderWin();
    else spiderLoss();
  });
}

void GameSceneSeventyTwoChanges::spiderLoss() {
  playEffect(kSlap);
  const float h = tovu->height();
  auto figure = hitManDie(_scene.get(), tovu->x() - 40, tovu->y() + h * 2, true,
                          [this] { setTimeout(2, [this] { gameOver(kSpiderMessage); }); });
  // The struck figure is the hero: the spider is gone with the slap.
  tovu->setVisible(false);
  if (!figure) setTimeout(4.1, [this] { gameOver(kSpiderMessage); });
  yangwei->setVisible(false);
  struckRival(tovu->x() + 150, tovu->y() + h * 2, 100, {});
}

void GameSceneSeventyTwoChanges::spiderWin() {
  yangwei->setVisible(false);
  playEffect(kSlap);
  struckRival(yangwei->x() + yangwei->width(), yangwei->y() + yangwei->height() * 1.2f, 600, [this] {
    setTimeout(2, [this] {
      if (_palm) _palm->setVisible(false);
      if (_rivalDie) _rivalDie->setVisible(false);
      smokeAtHero(1);
      setTimeout(0.2, [this] {
        tovu->setY(tovu->y() + 50);
        tovu->gotoAndPlay("walk3");
      });
      setTimeout(1, [this] {
        setRunAction(tovu->self(), 0.2, 4);
        auto t = animate(tovu->self(), 1, {{"x", yubing->x() + 50}, {"y", yubing->y() - 30}});
        if (!t) return;
        t->setOnComplete(guard([this] {
          addBubble(kWinBubble, !kTailRight, tovu->x() + tovu->width() * 0.5f, tovu->y() - tovu->height() * 1.3f);
          tovu->gotoAndPlay("smile");
          playEffect(kLaugh);
          auto hop = animate(tovu->self(), 0.1, {{"y", yubing->y()}, {"scale", 1.2}});
          if (hop) hop->setOnComplete(guard([this] {
            yubing->gotoAndStop("standby");
            setRunAction(tovu->self(), 0.2, 5);
          }));
          setTimeout(2, [this] { gameWin(kWinMessage); });
        }));
      });
    });
  });
}

// The level's own struck figure: the rival, knocked out under a right palm.
void GameSceneSeventyTwoChanges::struckRival(float x, float y, float fall, std::function<void()> onPop) {
  _rivalDie = createImage("img_res_yangwei_k_11_yangwei_die");
  if (!_rivalDie) {
    if (onPop) onPop();
    return;
  }
  _rivalDie->alignPivotToCenter();
  _rivalDie->setScale(0.6f);
  _rivalDie->setPosition(x, y - 220);
  _scene->addChild(_rivalDie);
  _palm = createCommonImg("right");
  if (_palm) {
    _palm->setPosition(_rivalDie->x(), _rivalDie->y() - 100);
    _scene->addChild(_palm);
    _scene->setChildIndex(_palm.get(), std::max(0, _scene->numChildren() - 3));
  }
  auto grow = animate(_rivalDie, 0.3, {{"scale", 1}});
  if (!grow) return;
  grow->setOnComplete(guard([this, fall, onPop = std::move(onPop)] {
    if (onPop) onPop();
    if (_rivalDie) animate(_rivalDie, 1.8, {{"y", _rivalDie->y() + fall}});
  }));
}
