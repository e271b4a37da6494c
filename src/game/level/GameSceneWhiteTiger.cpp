/*
 * Runs a touch puzzle from one listener: onInit binds the pieces, and onSceneTouch chooses an
 * ending by the name of the touched node. Rubbing logo lowers _logoAlpha; a release below 0.1 sets
 * _isCat, which turns a touch on cao from a loss into the win. The four endings set _isGameOver
 * before anything else, so a second one cannot start over the first. An ending is a chain of
 * nested timers and tweens, because its later steps read the positions that earlier steps left
 * behind, and it closes with gameOver or gameWin.
 */
#include "game/level/GameSceneWhiteTiger.h"
#include "game/level/SceneBinder.h"

#include <algorithm>

#include "game/Game.h"
#include "log.h"

using namespace engine;

// The name must stay "game.level." plus this level's entry in Include::tags(); otherwise
// registerAll finds no class for the tag and puts a PlaceholderLevel in its place.
TOVU_REGISTER(GameSceneWhiteTiger, "game.level.GameSceneWhiteTiger")

namespace {

const char* const kTag = "GameSceneWhiteTiger";

}  // namespace

GameSceneWhiteTiger::GameSceneWhiteTiger()
    : LevelRef(kTag, {"GameSceneWhiteTiger/GameSceneWhiteTiger.xml", "GameSceneWhiteTiger/GameSceneWhiteTiger.png",
                      "GameSceneWhiteTiger/GameSceneWhiteTiger.bytes", "GameSceneWhiteTiger/tips.xml",
                      "GameSceneWhiteTiger/sound.xml", "GameSceneWhiteTiger/sound/tuihua.mp3",
                      "GameSceneWhiteTiger/sound/penti.mp3", "GameSceneWhiteTiger/sound/panpa.mp3",
                      "GameSceneWhiteTiger/sound/liao.mp3", "GameSceneWhiteTiger/sound/duandiao.mp3",
                      "GameSceneWhiteTiger/sound/ba.mp3"}) {}

void GameSceneWhiteTiger::onInit() {
  createGreenBg();
  _scene = createSprite("spr_gameScene");
  if (!_scene) {
    log("白虎洞：没有场景 spr_gameScene");
    return;
  }
  addChild(_scene);
  align(_scene.get());

  _isGameOver = false;
  SceneBinder bind("白虎洞", _scene.get());
  tovu = bind.clip("tovu");
  tiger = bind.clip("tiger");
  // tiger may still be null here, because completeness is checked only after the last piece has
  // been asked for.
  hu = bind.need(tiger ? tiger->childByName<Image>("hu") : nullptr, "hu");
  logo = bind.image("logo");
  cao = bind.image("cao");
  teng2 = bind.image("teng2");
  teng1 = bind.image("teng1");
  cao1 = bind.node("cao1");
  // Without its pieces the scene cannot be played; the HUD still leads out.
  if (!bind.complete()) return;

  teng1->setVisible(false);
  tovu->gotoAndPlay("standby");
  tiger->gotoAndPlay("standby");
  tovu->setPosition(76, 285);
  // tovu goes in before cao1, so cao1 ends up in front of it; whiskersLoss counts on this order
  // when it places the claw.
  _scene->addChild(tovu->self());
  _scene->addChild(cao1->self());

  setContainerIsNullTouch(_scene.get());
  setContainerTouchGroup(_scene.get());
  logo->setTouchable(true);
  hu->setTouchable(true);
  tiger->setTouchGroup(false);  // the whiskers answer by their own name
  // cao1 lies in front, so it has to let touches through to the pieces behind it.
  cao1->setTouchable(false);

  _scene->addEventListener(events::kTouch, [this](Event& e) { onSceneTouch(e); });
}

void GameSceneWhiteTiger::onSceneTouch(Event& e) {
  const Touch* t = e.getTouch(this);
  if (!t || _isGameOver) return;
  const DisplayObject* target = t->target;
  // An unnamed target gives an empty name, which matches none of the branches below.
  const std::string name = target && target->name() ? *target->name() : std::string();

  switch (t->phase) {
    case TouchPhase::Began:
      if (name == "teng" || name == "teng1" || name == "teng2") vineLoss();
      else if (name == "hu") whiskersLoss();
      else if (name == "logo") _islogo = true;
      else if (name == "cao") _isCat ? win() : sneezeLoss();
      break;
    case TouchPhase::Moved:
      if (_islogo && target == logo) rubLogo();
      break;
    case TouchPhase::Ended:
      // The change waits for the finger to lift, and the _isCat check keeps it from happening
      // twice.
      if (_logoAlpha < 0.1 && !_isCat) turnIntoCat();
      break;
    case TouchPhase::Stationary:
      break;
  }
}

// One move event takes off 0.01; the floor at 0 keeps further rubbing from making the opacity
// negative.
void GameSceneWhiteTiger::rubLogo() { setLogoOpacity(std::max(0.0, _logoAlpha - 0.01)); }

void GameSceneWhiteTiger::setLogoOpacity(double a) {
  _logoAlpha = a;
  logo->setAlpha(static_cast<float>(a));
}

void GameSceneWhiteTiger::turnIntoCat() {
  // Set at once, while the picture changes only 0.4 s later, so a touch on cao during the smoke
  // already counts as the win.
  _isCat = true;
  logo->setVisible(false);
  playEffect(1);
  smokePuff(tiger->x(), tiger->y() - tiger->height() * 0.5f);
}

// The four smoke pictures take turns over half a second; the tiger changes behind the third.
void GameSceneWhiteTiger::smokePuff(float x, float y) {
  std::vector<std::shared_ptr<Image>> puffs;
  for (const char* n : {"img_y1", "img_y2", "img_y3", "img_y4"}) {
    auto img = createCommonImg(n);
    if (!img) continue;  // logged by the asset library; the puff goes on without it
    img->setPosition(x, y);
    img->setVisible(false);
    _scene->addChild(img);
    puffs.push_back(img);
  }
  // The lambda holds its own copy of the list, so the pictures live until the timers have run. A
  // picture that failed to load shortens the list, and an index past its end is ignored: with
  // three pictures, show(3, true) does nothing.
  auto show = [puffs](size_t i, bool on) {
    if (i < puffs.size()) puffs[i]->setVisible(on);
  };
  setTimeout(0.1, [show] { show(0, true); });
  setTimeout(0.2, [show] {
    show(0, false);
    show(1, true);
  });
  setTimeout(0.3, [show] {
    show(1, false);
    show(2, true);
  });
  setTimeout(0.4, [this, show] {
    tiger->gotoAndPlay("cat");
    show(2, false);
    show(3, true);
  });
  setTimeout(0.5, [show, puffs] {
    show(3, false);
    for (const auto& p : puffs) p->removeFromParent(true);
  });
}

// The callback is attached only when animate returns a tween; without one, `then` is not run and
// the chain ends there.
void GameSceneWhiteTiger::tweenThen(DisplayObject* node, double time, const TweenObj& to, std::function<void()> then) {
  auto tween = animate(node->self(), time, to);
  if (tween && then) tween->setOnComplete(guard(std::move(then)));
}

// Takes about 5.5 s: 1 looking, 1 walking, 1 climbing, 0.5 falling, 2 lying. Relative to teng1,
// tovu arrives at y + 20, climbs to y - 80 and falls to y + 70.
void GameSceneWhiteTiger::vineLoss() {
  _isGameOver = true;
  // Makes a half-rubbed mark whole again for the ending.
  setLogoOpacity(1);
  tovu->gotoAndPlay("rightLook");
  setTimeout(1, [this] {
    setRunAction(tovu->self(), 0.2, 5);
    playEffect(10);
    tweenThen(tovu, 1, {{"x", teng1->x() + 50}, {"y", teng1->y() + 20}}, [this] {
      tovu->gotoAndPlay("pa");
      playEffect(3);
      // tovu->y() is read inside the callback, after the walk has ended, so the climb starts from
      // the point actually reached.
      tweenThen(tovu, 1, {{"y", tovu->y() - 100}}, [this] {
        tovu->gotoAndStop("pa");
        playEffect(4);
        // teng2 drops 100 in the same half second in which tovu drops 150; then it is hidden and
        // teng1, invisible since onInit, is shown instead.
        animate(teng2->self(), 0.5, {{"y", teng2->y() + 100}});
        tweenThen(tovu, 0.5, {{"y", tovu->y() + 150}}, [this] {
          playEffect(5);
          tovu->gotoAndPlay("die");
          teng2->setVisible(false);
          teng1->setVisible(true);
          setTimeout(2, [this] { gameOver(gameOverString1); });
        });
      });
    });
  });
}

void GameSceneWhiteTiger::whiskersLoss() {
  _isGameOver = true;
  tovu->gotoAndPlay("leftLook");
  setTimeout(1, [this] {
    setRunAction(tovu->self(), 0.2, 5);
    playEffect(10);
    tweenThen(tovu, 1, {{"x", 45}, {"y", 108}}, [this] {
      playEffect(8);
      tovu->gotoAndPlay("pull");
      setTimeout(1.5, [this] {
        logo->setVisible(false);
        tiger->gotoAndPlay("angry");
        setTimeout(1, [this] {
          tovu->setVisible(false);
          playEffect(9);
          // hitManDie puts its figure at y - 220, and the claw goes 100 above that. With tovu at y
          // 108, y is 158, the figure starts at -62 and the claw sits at -162.
          const float x = tovu->x(), y = tovu->y() + 50;
          // The struck figure grows in place, then drops 700 out of the picture.
          hitManDie(_scene.get(), x, y, false, {}, 0, 0, true, {}, 700);
          if (auto claw = createImage("img_zhua")) {
            claw->setPosition(x, y - 220 - 100);
            _scene->addChild(claw);
            // The claw was just added last. In a list of 10 it moves from index 9 to 7, which
            // leaves cao1 at 8 and the figure at 9.
            _scene->setChildIndex(claw.get(), _scene->numChildren() - 3);  // below the front grass and the figure
          }
          setTimeout(2, [this] { gameOver(gameOverString3); });
        });
      });
    });
  });
}

void GameSceneWhiteTiger::sneezeLoss() {
  _isGameOver = true;
  setLogoOpacity(1);
  tovu->gotoAndPlay("leftLook");
  setTimeout(1, [this] {
    setRunAction(tovu->self(), 0.2, 4);
    playEffect(10);
    tweenThen(tovu, 1, {{"x", cao->x() + cao->width()}, {"y", cao->y() + cao->height()}}, [this] {
      tovu->setRotation(0);
      tovu->gotoAndStop("liao");
      cao->setVisible(false);  // picked up
      setRunAction(tovu->self(), 0.2, 4);
      playEffect(10);
      tweenThen(tovu, 1, {{"x", -3}, {"y", 180}}, [this] {
        tovu->setRotation(0);
        playEffect(7);
        tovu->gotoAndPlay("liao");
        setTimeout(2, [this] {
          logo->setVisible(false);
          playEffect(6);
          // Lets "penti" play through once; looping must be switched on again before "standby", or
          // the tiger would stop after one round.
          tiger->setLoop(false);
          tiger->gotoAndPlay("penti");
          setTimeout(1, [this] {
            logo->setVisible(true);
            tiger->setLoop(true);
            tiger->gotoAndPlay("standby");
          });
          // Runs beside the timer above, not after it: tovu flies from 0.3 s to 1.1 s, so the
          // tiger is back in standby at 1 s, just before the loss is declared.
          setTimeout(0.3, [this] {
            tovu->gotoAndPlay("fly");
            playEffect(11);
            tweenThen(tovu, 0.8, {{"x", 350}, {"y", 350}}, [this] { gameOver(gameOverString2); });
          });
        });
      });
    });
  });
}

// Takes about 9 s in all. cao is hidden when picked up, shown again near teng1, and the tiger then
// runs to that new place.
void GameSceneWhiteTiger::win() {
  _isGameOver = true;
  tovu->gotoAndPlay("leftLook");
  setTimeout(1, [this] {
    tovu->gotoAndStop("CrightLook");
    cao->setVisible(false);
    // Kept in a field because a much later step of the chain removes it; the ending goes on
    // without a bubble if none could be made.
    _dialog = createDialog("blue", "噜噜噜！");
    if (_dialog) {
      _dialog->setPosition(tovu->x() - tovu->width() * 0.5f - _dialog->width(), tovu->y() - tovu->height());
      _scene->addChild(_dialog);
    }
    setTimeout(0.5, [this] {
      playEffect(2);
      tovu->gotoAndStop("Creng");
      cao->setRotation(45);
      cao->setPosition(teng1->x() + 20, teng1->y() - 20);
      cao->setVisible(true);
      setTimeout(0.5, [this] {
        tovu->gotoAndPlay("smile");
        tiger->gotoAndPlay("run");
        // Worked out only after cao has been moved and turned, so the tiger heads for where it
        // lies now.
        const float tx = cao->x() - cao->width() * 0.5f, ty = cao->y() + cao->height() * 0.4f;
        tweenThen(tiger, 1, {{"x", tx}, {"y", ty}}, [this] {
          tiger->gotoAndPlay("zhua");
          playEffect(12);
          setTimeout(2, [this] {
            if (_dialog) _dialog->removeFromParent(true);
            _dialog.reset();
            tovu->gotoAndPlay("walk");
            setRunAction(tovu->self(), 0.2, 10);
            playEffect(10);
            tweenThen(tovu, 2, {{"x", -111}, {"y", -10}, {"scale", 0.8}}, [this] {
              tovu->setVisible(false);
              setTimeout(2, [this] { gameWin(gameWinString); });
            });
          });
        });
      });
    });
  });
}
