// LevelRef: accelerometer shakes, what stands in for them, and on-screen direction keys.
#include <cmath>

#include "game/Game.h"
#include "game/LevelRef.h"
#include "game/utils/GameMotionPad.h"
#include "game/utils/GameVirtualKey.h"
#include "log.h"

using namespace engine;

namespace {

// One accelerometer per app, kept for the app's life. Never destroyed itself, so that a level
// released late at exit finds it still there; a new app (tests) gets a new accelerometer.
struct SharedAccelerometer {
  std::weak_ptr<Stage> app;  // the stage identifies the app it was made for
  std::unique_ptr<Accelerometer> acc;
};

// Marks the services turn the accelerometer wrapped: when the app's turn is set anew (a new
// game on the same app), the old accelerometer no longer hears anything and is replaced.
struct TurnMark {
  std::function<void()> inner;
  void operator()() const {
    if (inner) inner();
  }
};

SharedAccelerometer& shared() {
  static auto* s = new SharedAccelerometer;
  return *s;
}

long tenths(double v) { return std::lround(v * 10); }

}  // namespace

Accelerometer* LevelRef::sharedAccelerometer(bool create) {
  SharedAccelerometer& s = shared();
  std::shared_ptr<Stage> current = Game::app ? Game::app->stagePtr() : nullptr;
  bool sameApp = current && !s.app.expired() && s.app.lock() == current;
  if (sameApp && Game::app->onServicesTurn.target<TurnMark>()) return s.acc.get();
  if (s.app.expired()) s.acc.reset();  // its app is gone; destroying it touches nothing there
  if (!create || !current) return nullptr;
  s.acc = std::make_unique<Accelerometer>(*Game::app);
  Game::app->onServicesTurn = TurnMark{std::move(Game::app->onServicesTurn)};
  s.app = current;
  return s.acc.get();
}

void LevelRef::setOnShaking(ShakingFn fn) {
  _shaking = std::move(fn);
  if (_acc || _removed) return;
  Accelerometer* acc = sharedAccelerometer();
  if (!acc) {
    log("没有加速计");
    return;
  }
  _accFrom = acc;
  _acc = acc->subscribe([weak = weakSelf()](const AccelReading& r) {
    auto self = weak.lock();
    if (self && !self->_removed) self->onAccReading(r.x, r.y, r.z);
  });
  // What stands in for shaking and tilting goes above the level, like the direction keys.
  if (Sprite* p = parent())
    if ((_motionPad = GameMotionPad::makeForLevel())) p->addChildAt(_motionPad, p->childIndex(this) + 1);
}

void LevelRef::endAccelerometer() {
  if (_acc && _accFrom && sharedAccelerometer(false) == _accFrom) _accFrom->unsubscribe(_acc);
  _acc = 0;
  _accFrom = nullptr;
  _shaking = nullptr;
  if (_motionPad && _motionPad->parent()) _motionPad->removeFromParent(true);
  _motionPad.reset();
}

void LevelRef::onAccReading(double x, double y, double z) {
  auto keep = weak_from_this().lock();
  auto reversed = [](double before, double now) { return (before < 0 && now > 0) || (before > 0 && now < 0); };
  if (std::fabs(y * 100) >= 300 || std::fabs(z * 100) >= 300) {
    onFreeFall();
  } else if (std::fabs(_accX * 100) >= 20 && std::fabs(x * 100) >= 20 && reversed(_accX, x)) {
    onLeftRightShaking();
  } else if (std::fabs(_accY * 100) >= 200 && std::fabs(y * 100) >= 200 && reversed(_accY, y)) {
    onTopBottomShaking();
  }
  if (_removed) return;
  // Only a change at one decimal counts, so shakes compare with the last reading that changed.
  if (tenths(x) == tenths(_accX) && tenths(y) == tenths(_accY) && tenths(z) == tenths(_accZ)) return;
  _accX = x;
  _accY = y;
  _accZ = z;
  if (_shaking) {
    ShakingFn fn = _shaking;  // it may replace itself
    fn(x, y, z);
  }
}

void LevelRef::openVirtualKey(std::function<void(const std::string&)> onBack) {
  auto keys = std::make_shared<GameVirtualKey>([weak = weakSelf(), onBack = std::move(onBack)](const std::string& key) {
    auto self = weak.lock();
    if (self && self->alive() && onBack) onBack(key);
  });
  _gameKey = keys;
  if (Sprite* p = parent()) p->addChildAt(keys, p->childIndex(this) + 1);
  else log("关卡不在舞台上，方向键无处可放");
}
