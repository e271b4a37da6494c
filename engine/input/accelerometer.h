// Accelerometer readings for the game: one owner of App::onAccelerometer that fans readings
// out to any number of subscribers, at most one reading per tick (the latest of that tick).
//   Accelerometer accel(*app);                 // create once, after App::onServicesTurn is set
//   auto id = accel.subscribe([](const AccelReading& r) { ... });
//   accel.setInterval(0.1);                    // at most ten readings a second
//   accel.unsubscribe(id);
// It installs App::onAccelerometer (replacing any handler there) and wraps App::onServicesTurn
// (the previous handler keeps running first): readings are delivered after the tick's input,
// before the frame work. Anyone setting onServicesTurn later must call the previous one.
// Destroying it leaves harmless no-op hooks behind. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/platform/app.h"

namespace engine {

class Accelerometer {
 public:
  using SubscriberId = uint32_t;  // never 0
  using Callback = std::function<void(const AccelReading&)>;
  static constexpr double kDefaultInterval = App::kTickSeconds;

  explicit Accelerometer(App& app);
  ~Accelerometer();
  Accelerometer(const Accelerometer&) = delete;
  Accelerometer& operator=(const Accelerometer&) = delete;

  // Returns 0 (and logs) for an empty callback. Callbacks may subscribe or unsubscribe
  // while a reading is delivered; changes apply to the next reading.
  SubscriberId subscribe(Callback fn);
  bool unsubscribe(SubscriberId id);  // false when the id is unknown
  size_t subscriberCount() const;

  // Seconds between deliveries, whole ticks, at least one tick (the default). Readings that
  // arrive in between replace each other: subscribers get the newest one.
  void setInterval(double seconds);
  double interval() const;

  // The newest reading the platform delivered, whether or not anyone was subscribed.
  std::optional<AccelReading> lastReading() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace engine
