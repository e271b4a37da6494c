#include "engine/input/accelerometer_simulator.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

#include "engine/core/log.h"
#include "engine/input/text_input.h"

namespace engine {

namespace {

// One step of a pattern: the held (or resting) reading with some axes replaced, for `ticks`.
struct Step {
  std::optional<float> x, y, z;
  int ticks = 1;
};

constexpr int kMaxSwingTicks = 600;
constexpr float kMaxG = 8;

bool same(const AccelReading& a, const AccelReading& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Ticks per half-swing; `log` says why an unusable interval was replaced.
int swingTicks(double everySeconds, bool log) {
  if (!std::isfinite(everySeconds) || everySeconds <= 0) {
    if (log)
      logLine("accelerometer simulator: shake interval ", everySeconds, " s is not usable; using ",
              AccelerometerSimulator::kDefaultShakeEvery, " s");
    everySeconds = AccelerometerSimulator::kDefaultShakeEvery;
  }
  double ticks = std::round(everySeconds / App::kTickSeconds);
  if (ticks > kMaxSwingTicks) {
    if (log) logLine("accelerometer simulator: shake interval ", everySeconds, " s is too long; using 10 s");
    ticks = kMaxSwingTicks;
  }
  return std::max(1, static_cast<int>(ticks));
}

int clampCount(int count) {
  if (count < 1) {
    logLine("accelerometer simulator: shake count ", count, " is below 1; nothing to do");
    return 0;
  }
  if (count > AccelerometerSimulator::kMaxShakes) {
    logLine("accelerometer simulator: shake count ", count, " is too big; using ",
            AccelerometerSimulator::kMaxShakes);
    return AccelerometerSimulator::kMaxShakes;
  }
  return count;
}

}  // namespace

struct AccelerometerSimulator::State {
  App* app = nullptr;
  std::deque<Step> queue;
  std::optional<AccelReading> held;
  std::optional<AccelReading> lastSent;
  bool tiltKeys[4] = {};  // I J K L
  bool keyTilting = false;  // the held reading is the keys' tilt
  float keyX = 0, keyY = 0;  // the keys' tilt now; it moves towards the keys held

  // A shake: the swinging axis goes to 0 for a tick (so a held tilt never forms a reversal
  // with the first or last swing), then count + 1 half-swings alternating sign, then 0 again.
  void queueShake(bool sideways, int count, double everySeconds, float g) {
    count = clampCount(count);
    int ticks = swingTicks(everySeconds, true);
    if (count == 0) return;
    auto axis = [&](float v, int n) {
      Step s;
      (sideways ? s.x : s.y) = v;
      s.ticks = n;
      return s;
    };
    queue.push_back(axis(0, 1));
    for (int i = 0; i <= count; ++i) queue.push_back(axis(i % 2 == 0 ? g : -g, ticks));
    queue.push_back(axis(0, 1));
  }

  void tick() {
    if (keyTilting) stepKeyTilt();
    AccelReading base = held.value_or(kRest);
    if (!queue.empty()) {
      Step& s = queue.front();
      AccelReading r{s.x.value_or(base.x), s.y.value_or(base.y), s.z.value_or(base.z)};
      if (--s.ticks <= 0) queue.pop_front();
      send(r);
    } else if (held || !lastSent || !same(*lastSent, base)) {
      send(base);
    }
  }

  void send(const AccelReading& r) {
    lastSent = r;
    app->injectAccelerometer(r);
  }

  void key(int code, bool down, bool prevented) {
    static constexpr int kTiltCodes[4] = {'I', 'J', 'K', 'L'};
    for (int i = 0; i < 4; ++i) {
      if (code != kTiltCodes[i]) continue;
      if (down && (prevented || TextInput::focused())) return;
      if (tiltKeys[i] == down) return;
      tiltKeys[i] = down;
      applyKeyTilt();
      return;
    }
    if (!down || prevented || TextInput::focused()) return;
    switch (code) {
      case 'Z': queueShake(true, 1, kDefaultShakeEvery, kSideShakeG); break;
      case 'X': queueShake(false, 1, kDefaultShakeEvery, kUpDownShakeG); break;
      case 'C': queueJolt(); break;
      default: break;
    }
  }

  void applyKeyTilt() {
    if (keyTilting) return;  // the ramp carries on from where it is
    bool any = tiltKeys[0] || tiltKeys[1] || tiltKeys[2] || tiltKeys[3];
    if (!any) return;
    keyTilting = true;
    keyX = keyY = 0;
  }

  // One tick of the keys' tilt: each axis moves kTiltStep towards the direction held (on
  // its side, 1 g, for one key; the diagonal for two), or back to rest when none is held.
  // Going over gradually, a change of side never looks like a shake.
  void stepKeyTilt() {
    float tx = (tiltKeys[3] ? 1.f : 0) - (tiltKeys[1] ? 1.f : 0);
    float ty = (tiltKeys[0] ? 1.f : 0) - (tiltKeys[2] ? 1.f : 0);
    if (tx != 0 && ty != 0) {
      tx *= std::sqrt(0.5f);
      ty *= std::sqrt(0.5f);
    }
    auto toward = [](float v, float target) {
      return v < target ? std::min(target, v + kTiltStep) : std::max(target, v - kTiltStep);
    };
    keyX = toward(keyX, tx);
    keyY = toward(keyY, ty);
    if (keyX == 0 && keyY == 0 && tx == 0 && ty == 0) {
      held.reset();
      keyTilting = false;
      return;
    }
    held = tilted(keyX, keyY);
  }

  // The jolt, then a tick of the held reading, so that two jolts in a row stay two.
  void queueJolt() {
    Step s;
    s.z = kJoltG;
    queue.push_back(s);
    queue.push_back(Step{});
  }

  static AccelReading tilted(float x, float y) {
    return {x, y, -std::sqrt(std::max(0.f, 1 - x * x - y * y))};
  }
};

AccelerometerSimulator::AccelerometerSimulator(App& app, Options options) : state_(std::make_shared<State>()) {
  state_->app = &app;
  std::weak_ptr<State> weak = state_;
  app.onTickEnd = [weak, previous = std::move(app.onTickEnd)] {
    if (previous) previous();
    if (auto s = weak.lock()) s->tick();
  };
  if (options.keys) {
    app.onKey = [weak, previous = std::move(app.onKey)](int code, bool down, bool* prevented) {
      if (previous) previous(code, down, prevented);
      if (auto s = weak.lock()) s->key(code, down, prevented && *prevented);
    };
  }
}

AccelerometerSimulator::~AccelerometerSimulator() = default;

void AccelerometerSimulator::shakeLeftRight(int count, double everySeconds) {
  state_->queueShake(true, count, everySeconds, kSideShakeG);
}

void AccelerometerSimulator::shakeUpDown(int count, double everySeconds) {
  state_->queueShake(false, count, everySeconds, kUpDownShakeG);
}

void AccelerometerSimulator::jolt() { state_->queueJolt(); }

void AccelerometerSimulator::tilt(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) {
    logLine("accelerometer simulator: tilt (", x, ", ", y, ") is not a number; ignored");
    return;
  }
  x = std::clamp(x, -1.f, 1.f);
  y = std::clamp(y, -1.f, 1.f);
  state_->held = State::tilted(x, y);
  state_->keyTilting = false;
}

void AccelerometerSimulator::hold(AccelReading r) {
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z)) {
    logLine("accelerometer simulator: reading (", r.x, ", ", r.y, ", ", r.z, ") is not a number; ignored");
    return;
  }
  AccelReading c{std::clamp(r.x, -kMaxG, kMaxG), std::clamp(r.y, -kMaxG, kMaxG), std::clamp(r.z, -kMaxG, kMaxG)};
  if (!same(c, r)) logLine("accelerometer simulator: reading clamped to ", kMaxG, " g");
  state_->held = c;
  state_->keyTilting = false;
}

void AccelerometerSimulator::release() {
  state_->held.reset();
  state_->keyTilting = false;
}

int AccelerometerSimulator::shakeTicks(int count, double everySeconds) {
  if (count < 1) return 0;
  count = std::min(count, kMaxShakes);
  int ticks = swingTicks(everySeconds, false);
  return 2 + (count + 1) * ticks;
}

int AccelerometerSimulator::queuedTicks() const {
  int n = 0;
  for (const Step& s : state_->queue) n += s.ticks;
  return n;
}

bool AccelerometerSimulator::holding() const { return state_->held.has_value(); }

}  // namespace engine
