/*
 * Runs the nine-tailed fox level as chains of timed callbacks on the pieces of one scene sprite.
 * onInit binds and poses the pieces, then onSceneTouch starts either the stroke loop or one of two
 * scripted losses. In the loop TovuControl counts a stroke in num and TovuAction shows its effect
 * half a second later; a bone dropped in the pen or the last stroke leads to overConrol, which
 * picks win or strokesLoss. The flags _isGameOver, _isStopTovuAction, _isWin and _isOver keep late
 * timers and touches from starting another ending.
 */
#include "game/level/GameSceneGumiho.h"
#include "game/level/SceneBinder.h"
#include "game/utils/GameRandom.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "game/Game.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameSceneGumiho, "game.level.GameSceneGumiho")

namespace {

// Sound table ids (sound.xml).
constexpr int kChudi = 1;         // a hoe stroke
constexpr int kGoujiao = 2;       // the dog barking
constexpr int kJianjiao = 3;      // the fox's scream
constexpr int kXixiao = 4;        // the fox's giggle
constexpr int kCry = 5;           // the hero's loud crying
constexpr int kDakai = 6;         // the outhouse door
constexpr int kYuanxing = 7;      // the transformation
constexpr int kSlap = 8;
constexpr int kFashu = 9;         // the fox's spell
constexpr int kQuandajiaoti = 10; // punching and kicking

// Counts both the strokes and the buried finds. dealWithFruits indexes fruitsPoint up to this
// number without a check, so raising it needs more points in the constructor.
constexpr int kFinds = 10;
// With strokes one second apart the bone shows 4 seconds after the first. The tenth stroke falls
// at 9 seconds and its ending at 10, so the player has about 6 seconds to drag the bone.
constexpr int kBoneStroke = 5;

TweenObj to(float x, float y) { return {{"x", x}, {"y", y}}; }

}  // namespace

GameSceneGumiho::GameSceneGumiho()
    : LevelRef("GameSceneGumiho",
               {"GameSceneGumiho/tips.xml", "GameSceneGumiho/sound.xml", "GameSceneGumiho/sound/yuanxing.mp3",
                "GameSceneGumiho/sound/xixiao.mp3", "GameSceneGumiho/sound/quandajiaoti.mp3",
                "GameSceneGumiho/sound/jianjiao.mp3", "GameSceneGumiho/sound/goujiao.mp3",
                "GameSceneGumiho/sound/fashu.mp3", "GameSceneGumiho/sound/dakai.mp3",
                "GameSceneGumiho/sound/chudi.mp3", "GameSceneGumiho/GameSceneGumiho.xml",
                "GameSceneGumiho/GameSceneGumiho.png", "GameSceneGumiho/GameSceneGumiho.bytes"}),
      fruitsPoint{{56, 94},  {133, 108}, {162, 50}, {258.5f, 12}, {151, 92},
                  {75, 53},  {279, 61},  {65.8f, 40}, {290, -3},  {232.8f, 60}} {}

// Returns false when the sprite or one of its named pieces is absent. The piece pointers may then
// be null, so the caller must not go on to use them.
bool GameSceneGumiho::bindScene() {
  _scene = createSprite("spr_gameScene");
  if (!_scene) {
    log("九尾狐：没有场景 spr_gameScene");
    return false;
  }
  addChild(_scene);
  align(_scene.get());

  SceneBinder bind("九尾狐", _scene.get());
  tovu = bind.clip("tovu");
  hu = bind.clip("hu");
  yubing = bind.clip("yubing");
  stone = bind.clip("stone");
  doghome = bind.clip("doghome");
  dog = bind.clip("dog");
  toilet = bind.clip("toilet");
  vegetable = bind.clip("vegetable");
  leaf = bind.clip("leaf");
  gutou = bind.node("gutou");
  pen = bind.node("pen");
  // Without its pieces the scene cannot be played; the HUD still leads out.
  return bind.complete();
}

void GameSceneGumiho::onInit() {
  createGreenBg();
  // Leaving here means no touch listener is added, which is why the handlers and endings use the
  // piece pointers without null checks.
  if (!bindScene()) return;

  tovu->gotoAndPlay("standbyAction");
  hu->gotoAndPlay("standby");
  vegetable->gotoAndPlay("standby");
  doghome->gotoAndPlay("standby");
  dog->gotoAndPlay("standby");
  toilet->gotoAndPlay("standby");
  stone->gotoAndStop(0);
  dog->setPosition(-132, -32);
  hu->setPosition(-160, -63);
  hu->setScale(0.9f);
  dog->setVisible(false);
  // The girl and the leaf are stopped as well as hidden, so their clips do not run on before an
  // ending shows them.
  yubing->setVisible(false);
  yubing->stop();
  leaf->setVisible(false);
  leaf->stop();
  gutou->setVisible(false);

  // The slot just above the vegetable patch. It has to be measured before dealWithFruits, which
  // inserts the finds there; the bone uses it as its lowest depth.
  fruitsindex = depthOf(vegetable) + 1;
  _b1 = createCommonImg("b1");
  _b2 = createCommonImg("b2");
  for (const auto& b : {_b1, _b2}) {
    if (!b) continue;  // logged by the asset library; the strokes go on without their flicker
    b->setScale(0.6f);
    b->setVisible(false);
    b->setTouchable(false);
    _scene->addChild(b);
  }

  tovu->setPosition(155, 25);
  dealWithFruits();
  toTop(doghome);
  toDepth(tovu, depthOf(hu) + 1);

  setContainerIsNullTouch(_scene.get());
  setContainerTouchGroup(_scene.get());
  _scene->addEventListener(events::kTouch, [this](Event& e) { onSceneTouch(e); });
}

void GameSceneGumiho::dealWithFruits() {
  fruitsArr.clear();
  for (int i = 0; i < kFinds; ++i) {
    auto find = createClip("mc_shuiguo");
    if (!find) {
      log("九尾狐：没有 mc_shuiguo");
      // Stopping early leaves fruitsArr short, which TovuAction allows for by checking its size
      // before it shows a find.
      return;
    }
    find->setName("shuiguo" + std::to_string(i));
    _scene->addChild(find);
    // The index stays the same for the whole loop, so a later find slides in beneath the earlier
    // ones while all of them stay above the patch.
    toDepth(find.get(), fruitsindex);
    find->setScale(0.8f);
    find->setPosition(fruitsPoint[i].x, fruitsPoint[i].y);
    find->setTouchable(false);
    find->setVisible(false);
    find->gotoAndStop(randomFruits());
    fruitsArr.push_back(find);
  }
}

// The labels count from s1, hence the added one: a draw of 2 gives "s3".
std::string GameSceneGumiho::randomFruits() const { return "s" + std::to_string(GameRandom::below(4) + 1); }

void GameSceneGumiho::onSceneTouch(Event& e) {
  const Touch* t = e.getTouch(this);
  // Set as soon as the fox or the outhouse is touched, so a second touch cannot restart that trick
  // or begin the strokes.
  if (!t || _isGameOver) return;
  const DisplayObject* target = t->target;
  // A node without a name gives an empty string, which matches none of the branches below.
  const std::string name = target && target->name() ? *target->name() : std::string();

  switch (t->phase) {
    case TouchPhase::Began:
      if (name == "tovu") {
        // All three go dead together: a second touch would start a second stroke loop, and neither
        // trick may cut in once the hoeing has begun.
        tovu->setTouchable(false);
        hu->setTouchable(false);
        toilet->setTouchable(false);
        TovuControl();
      } else if (name == "hu") {
        stoneLoss();
      } else if (name == "toilet") {
        toiletLoss();
      } else if (name == "gutou") {
        toTop(gutou);
        setDragEvent(gutou->self(), [this](DisplayObject*) { onGutouDrop(); });
      }
      break;
    case TouchPhase::Ended:
      removeDragEvent(gutou);
      break;
    default:
      break;
  }
}

// ---- the strokes ------------------------------------------------------------------------------

void GameSceneGumiho::TovuControl() {
  // Odd strokes put the hero at (65, 87) and even ones at (160, 50); the fox's matching spot is
  // handed to TovuAction, which moves her only when the hoe lands.
  if (!_isStopTovuAction) {
    num += 1;
    if (num % 2 == 0) {
      tovu->setPosition(160, 50);
      TovuAction(-160, -63);
    } else {
      tovu->setPosition(65, 87);
      TovuAction(-42, -70);
    }
    if (num == kBoneStroke) {
      gutou->setVisible(true);
      gutou->setPosition(60, 35);
      // Just in front of the hero, who digs where it turns up: it must be seen to be found.
      // (Taken from below him, it lands at his old index, which is just above him.)
      toDepth(gutou, std::max(fruitsindex, depthOf(tovu)));
      // Picking the bone up raises it to the top, so its depth is kept along with its position for
      // onGutouDrop to restore after a miss.
      gutouindex = depthOf(gutou);
      gutoux = gutou->x();
      gutouy = gutou->y();
    }
  }
  // The loop rearms itself until the tenth stroke or the win. Ending the loss is left to
  // TovuAction, whose timer for that stroke is still pending.
  if (num < kFinds && !_isWin) setTimeout(timeout, [this] { TovuControl(); });
}

void GameSceneGumiho::TovuAction(float x, float y) {
  tovu->gotoAndPlay("c1");
  // This delay must stay shorter than timeout, because num is read when the callback fires: at 0.5
  // against 1 second it still holds this stroke's number.
  setTimeout(0.5, [this, x, y] {
    if (num == kFinds || _isWin) {
      setTimeout(0.5, [this] { overConrol(); });
      return;
    }
    if (_isStopTovuAction) return;
    playEffect(kChudi);
    tovu->gotoAndPlay("c2");
    BoomAction(tovu->x() - tovu->width() * 0.5f, tovu->y() - tovu->height() * 0.5f);
    hu->setPosition(x, y);
    // Stroke 1 uncovers find 0, stroke 2 find 1, and so on.
    if (num >= 1 && num <= static_cast<int>(fruitsArr.size())) fruitsArr[num - 1]->setVisible(true);
  });
}

void GameSceneGumiho::BoomAction(float x, float y) {
  auto show = [](const std::shared_ptr<Image>& img, bool on) {
    if (img) img->setVisible(on);
  };
  for (const auto& b : {_b1, _b2})
    if (b) b->setPosition(x, y);
  show(_b1, true);
  // The two images take turns for 0.1 seconds each and both are hidden after 0.4, well before the
  // next stroke moves them.
  setTimeout(0.1, [this, show] {
    show(_b1, false);
    show(_b2, true);
    setTimeout(0.1, [this, show] {
      show(_b2, false);
      show(_b1, true);
      setTimeout(0.1, [this, show] {
        show(_b1, false);
        show(_b2, true);
        setTimeout(0.1, [this, show] {
          show(_b1, false);
          show(_b2, false);
        });
      });
    });
  });
}

void GameSceneGumiho::onGutouDrop() {
  if (hitObjects(gutou, pen)) {
    gutou->setTouchable(false);
    removeDragEvent(gutou);
    gutou->setPosition(pen->x(), pen->y() + 5);
    // Both flags go up before overConrol, which reads _isWin to choose the ending; they also halt
    // the stroke loop.
    _isWin = true;
    _isStopTovuAction = true;
    overConrol();
    return;
  }
  gutou->setPosition(gutoux, gutouy);
  toDepth(gutou, gutouindex);
}

// ---- endings ----------------------------------------------------------------------------------

void GameSceneGumiho::overConrol() {
  // The first call decides. After a win a pending TovuAction timer may still arrive here half a
  // second later, and this turns it away.
  if (_isOver) return;
  _isOver = true;
  if (_isWin) win();
  else strokesLoss();
}

void GameSceneGumiho::win() {
  doghome->gotoAndPlay("null");
  dog->setVisible(true);
  dog->setPosition(doghome->x(), doghome->y() + doghome->height() * 0.5f);
  toDepth(dog, depthOf(stone) + 1);
  playEffect(kGoujiao);
  auto run = animate(dog->self(), 1, to(hu->x(), hu->y() - dog->height() * 0.5f));
  if (run) run->setOnComplete([this] { dog->gotoAndPlay("sitDown"); });
  hu->gotoAndPlay("s1");

  setTimeout(0.5, [this] {
    playEffect(kJianjiao, [this] { playEffect(kYuanxing); });
    // The fox's spot is copied now, so the smoke and the girl appear at the same point whenever
    // the callbacks run.
    const float fx = hu->x(), fy = hu->y();
    auto onCover = [this, fx, fy] {
      hu->setVisible(false);
      yubing->setVisible(true);
      yubing->setPosition(fx, fy);
      yubing->gotoAndPlay("c1");
    };
    auto onEnd = [this] {
      yubing->gotoAndPlay("c2");
      auto go = animate(yubing->self(), 1, to(tovu->x() - 10, tovu->y() - 20));
      // Also called directly when there is no tween, so the ending still reaches gameWin, 2.6
      // seconds after the two meet.
      auto together = [this] {
        yubing->setPosition(yubing->x() + 20, yubing->y() + 20);
        tovu->setVisible(false);
        yubing->gotoAndPlay("c3");
        setTimeout(0.3, [this] {
          yubing->gotoAndPlay("c4");
          setTimeout(0.3, [this] {
            yubing->gotoAndPlay("c5");
            setTimeout(2, [this] { gameWin(gameWinString); });
          });
        });
      };
      if (go) go->setOnComplete(together);
      else together();
    };
    // Without the common smoke the change happens at once, so the ending never stalls.
    if (!createYanwu(_scene.get(), fx, fy, onCover, onEnd)) {
      onCover();
      onEnd();
    }
  });
}

void GameSceneGumiho::strokesLoss() {
  tovu->gotoAndPlay("cry");
  vegetable->gotoAndPlay("s1");
  hu->gotoAndPlay("s4");
  setRunAction(hu->self(), 0.2, 10);
  playEffect(kXixiao, [this] { playEffect(kCry); });
  // The closing message runs on its own timer and does not wait for the two sounds.
  setTimeout(2, [this] { gameOver(gameOverString1); });
}

void GameSceneGumiho::stoneLoss() {
  _isStopTovuAction = true;
  _isGameOver = true;
  toDepth(hu, depthOf(toilet) - 1);
  auto t = animate(hu->self(), 0.5, to(-185, 70));
  auto next = [this] {
    auto onCover = [this] { stone->gotoAndPlay("change"); };
    auto onEnd = [this] { stoneLossAfterSmoke(); };
    // The result is kept and acted on only after the fox's pose and the leaf are set: onEnd puts
    // her back to standby, and calling it sooner would let "s5" overwrite that.
    const bool puffed = createYanwu(_scene.get(), stone->x(), stone->y(), onCover, onEnd) != nullptr;
    hu->gotoAndPlay("s5");
    toTop(leaf);
    leaf->setPosition(hu->x() + hu->width() * 0.2f, hu->y() - hu->height() * 0.5f);
    leaf->setVisible(true);
    leaf->setLoop(false);
    leaf->play();
    if (!puffed) {
      onCover();
      onEnd();
    }
  };
  if (t) t->setOnComplete(next);
  else next();
}

void GameSceneGumiho::stoneLossAfterSmoke() {
  tovu->gotoAndPlay("xiao");
  stone->gotoAndPlay("change1");
  hu->gotoAndPlay("standby");
  auto off = animate(hu->self(), 1, to(-120, 120));
  if (off) off->setOnComplete([this] { hu->gotoAndStop("standby"); });

  // The hero sets off after one second, the time the fox's own walk takes.
  setTimeout(1, [this] {
    toTop(tovu);
    setRunAction(tovu->self(), 0.2, 4);
    auto walk = animate(tovu->self(), 1, to(22, 140));
    auto fight = [this] {
      // A separate image from the _b1 of the strokes. The scripts and the timer capture the shared
      // pointer by value, so it outlives this function.
      auto b1 = createCommonImg("b1");
      if (b1) {
        b1->setPosition(tovu->x() - tovu->width() * 0.5f, tovu->y() - tovu->height() * 0.8f);
        b1->setScale(0.6f);
        b1->setVisible(false);
        b1->setTouchable(false);
        _scene->addChild(b1);
      }
      tovu->gotoAndPlay("hit");
      playEffect(kQuandajiaoti);
      addScript(tovu, 40, [b1] {
        if (b1) b1->setVisible(true);
      });
      addScript(tovu, 54, [b1] {
        if (b1) b1->setVisible(false);
      });
      setTimeout(2, [this, b1] {
        if (b1) b1->removeFromParent(true);
        tovu->gotoAndPlay("cry1");
        playEffect(kCry);
        setRunAction(tovu->self(), 0.2, 10);
        setTimeout(2, [this] { gameOver(gameOverString3); });
      });
    };
    if (walk) walk->setOnComplete(fight);
    else fight();
  });
}

void GameSceneGumiho::toiletLoss() {
  _isGameOver = true;
  _isStopTovuAction = true;
  hu->gotoAndPlay("s2");
  toTop(hu);
  // Each leg of the fox's walk starts when the one before ends.
  auto leg = [this](double time, float x, float y, std::function<void()> then) {
    // Without a tween the next step runs at once, so a failed animation shortens the scene but
    // does not strand it.
    auto t = animate(hu->self(), time, to(x, y));
    if (t) t->setOnComplete(std::move(then));
    else then();
  };
  // The helper is captured by value all the way down, since the local one is gone by the time a
  // tween completes. The four legs take 2 seconds in all.
  leg(0.5, 44, 10, [this, leg] {
    tovu->gotoAndPlay("xiao");
    leg(0.5, 44, 124, [this, leg] {
      leg(0.5, 47, 346, [this, leg] {
        hu->setScaleX(-1);
        playEffect(kDakai);
        toilet->gotoAndPlay("open");
        leg(0.5, -76, 387, [this] {
          hu->stop();
          hu->setVisible(false);
          toilet->gotoAndPlay("standby");
          playEffect(kFashu);
          auto light = createCommonImg("light");
          if (light) {
            light->setPosition(toilet->x() - 50, toilet->y() - 50);
            light->setScale(1.2f);
            light->setTouchable(false);
            _scene->addChild(light);
            // Placed behind the outhouse, so the glow shows around it.
            toDepth(light.get(), depthOf(toilet) - 1);
          }
          setTimeout(2, [this, light] {
            if (light) light->removeFromParent(true);
            toiletLossHeroWalks();
          });
        });
      });
    });
  });
}

void GameSceneGumiho::toiletLossHeroWalks() {
  // Works like the fox's legs in toiletLoss, with one second a leg and a wobble added to the
  // hero's walk.
  auto walk = [this](int wobbles, float x, float y, std::function<void()> then) {
    setRunAction(tovu->self(), 0.2, wobbles);
    auto t = animate(tovu->self(), 1, to(x, y));
    if (t) t->setOnComplete(std::move(then));
    else then();
  };
  walk(4, 22, 213, [this, walk] {
    toTop(tovu);
    walk(4, -38, 381, [this, walk] {
      walk(2, -112, 372, [this] {
        setTimeout(0.5, [this] {
          playEffect(kDakai);
          toilet->gotoAndPlay("open");
          tovu->setPosition(tovu->x() + 30, tovu->y() + 20);
          tovu->gotoAndPlay("meng");
          yubing->gotoAndPlay("angry");
          yubing->setVisible(true);
          yubing->setPosition(toilet->x(), toilet->y() + 100);
          // Puts the girl directly behind the hero, who is topmost. With him at 12 and her at 5,
          // taking her out drops him to 11; inserting her at 11 pushes him back to 12.
          toDepth(yubing, depthOf(tovu) - 1);
          setTimeout(1, [this] {
            yubing->gotoAndPlay("hit1");
            setTimeout(1, [this] {
              // Measured while the hero is still shown; the falling figure then takes over at this
              // point.
              const float x = tovu->x() + tovu->width() * 0.7f;
              const float y = tovu->y() + tovu->height() * 0.5f;
              tovu->setVisible(false);
              yubing->gotoAndPlay("hit2");
              playEffect(kSlap);
              auto fallen = [this] { setTimeout(2, [this] { gameOver(gameOverString2); }); };
              // If no falling figure is made, its callback is run by hand so that gameOver still
              // follows.
              if (!hitManDie(_scene.get(), x, y, true, fallen, 0, 0, false)) fallen();
            });
          });
        });
      });
    });
  });
}

// ---- depth ------------------------------------------------------------------------------------

void GameSceneGumiho::toDepth(DisplayObject* node, int index) {
  // The index counts after the node has left its old slot, so a node moved up from below a sibling
  // ends one place higher relative to it than one moved down from above.
  if (!node || !_scene) return;
  _scene->setChildIndex(node, index);
}

void GameSceneGumiho::toTop(DisplayObject* node) {
  if (!node || !_scene) return;
  _scene->setChildIndex(node, _scene->numChildren() - 1);
}

int GameSceneGumiho::depthOf(DisplayObject* node) const { return _scene ? _scene->childIndex(node) : -1; }
