// A stand-in accelerometer for desktops and play scripts: keys or calls queue patterns of
// readings that are fed through App::injectAccelerometer, one reading per tick while a
// pattern runs or a tilt is held, and the resting reading (0, 0, -1) once when it goes idle.
//   AccelerometerSimulator sim(*app);   // keys Z X C (one shake or jolt a press) and I J K L
//                                       // (held: tilts over, see docs/input.md)
//   sim.shakeLeftRight(3);              // exactly three side-to-side shakes
//   sim.jolt();
//   sim.tilt(0.6f, 0);  ...  sim.release();
// It wraps App::onKey and App::onTickEnd; the previous handlers keep running first.
// Keys are ignored while a TextInput has focus or when a key listener prevented the default.
// Patterns queue one after another. A reading reaches App::onAccelerometer in the tick after
// the one that produced it (a pattern queued between ticks starts two ticks later).
#pragma once
#include <memory>

#include "engine/platform/app.h"

namespace engine {

class AccelerometerSimulator {
 public:
  static constexpr AccelReading kRest{0, 0, -1};
  static constexpr float kSideShakeG = 0.5f;  // x of a side-to-side shake
  static constexpr float kUpDownShakeG = 2.5f;  // y of an up-and-down shake
  static constexpr float kJoltG = 3.5f;       // z of a jolt
  static constexpr float kTiltStep = 0.05f;   // g per tick a held tilt key adds (1 g in 20)
  static constexpr double kDefaultShakeEvery = 0.1;  // seconds between reversals
  static constexpr int kMaxShakes = 1000;

  struct Options {
    bool keys = true;  // listen to the simulation keys
  };

  explicit AccelerometerSimulator(App& app) : AccelerometerSimulator(app, Options{}) {}
  AccelerometerSimulator(App& app, Options options);
  ~AccelerometerSimulator();
  AccelerometerSimulator(const AccelerometerSimulator&) = delete;
  AccelerometerSimulator& operator=(const AccelerometerSimulator&) = delete;

  // `count` reversals of x (±0.5 g) or y (±2.5 g), one every `everySeconds` (whole ticks, at
  // least one). Takes shakeTicks(count, everySeconds) ticks. A count below 1 queues nothing.
  void shakeLeftRight(int count, double everySeconds = kDefaultShakeEvery);
  void shakeUpDown(int count, double everySeconds = kDefaultShakeEvery);
  // One reading with z = 3.5 g, then a tick of the held or resting reading (2 ticks).
  void jolt();
  // Holds (x, y, z) with z = -sqrt(1 - x² - y²), as a device tilted at rest would read.
  void tilt(float x, float y);
  // Holds any reading (clamped to ±8 g) until release(); patterns play on top of it.
  void hold(AccelReading r);
  void release();  // back to the resting reading

  // Ticks a shake pattern takes: a lead-in tick, count + 1 half-swings, a lead-out tick.
  static int shakeTicks(int count, double everySeconds = kDefaultShakeEvery);
  // Ticks of patterns still to play.
  int queuedTicks() const;
  bool holding() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace engine
