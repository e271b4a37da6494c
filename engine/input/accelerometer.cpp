/*
 * Passes sensor readings from the app's hooks to subscribers. receive() only stores the newest
 * reading; turn(), run once per services turn, delivers it when enough turns have passed. Both
 * hooks hold the shared State weakly, so they do nothing once the Accelerometer is gone.
 */
#include "engine/input/accelerometer.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace engine {

struct Accelerometer::State {
  std::vector<std::pair<SubscriberId, std::shared_ptr<Callback>>> subscribers;
  SubscriberId nextId = 1;
  std::optional<AccelReading> pending;  // arrived since the last delivery
  std::optional<AccelReading> last;
  int everyTicks = 1;
  int ticksSinceDelivery = 1 << 30;  // the first reading goes out at once
  bool loggedBadReading = false;

  void receive(const AccelReading& r) {
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z)) {
      // A broken sensor may repeat this every tick: say it once.
      if (!loggedBadReading) logLine("accelerometer: dropped a reading that is not a finite number");
      loggedBadReading = true;
      return;
    }
    // last survives delivery and serves lastReading(); pending is overwritten by newer readings
    // and cleared by turn().
    last = r;
    pending = r;
  }

  void turn() {
    // The count stops at 1 << 30, so it cannot overflow during a long silence.
    if (ticksSinceDelivery < (1 << 30)) ++ticksSinceDelivery;
    if (!pending) return;
    if (subscribers.empty()) {  // nobody listens: nothing is kept for later
      pending.reset();
      return;
    }
    // A reading that comes too early stays pending. With everyTicks 3, the next delivery is at the
    // earliest on the third turn after the last one.
    if (ticksSinceDelivery < everyTicks) return;
    AccelReading r = *pending;
    pending.reset();
    ticksSinceDelivery = 0;
    // Callbacks may change subscribers, which would invalidate a loop over it. The copied pointers
    // also keep a callback alive while it unsubscribes itself.
    auto snapshot = subscribers;
    for (auto& [id, fn] : snapshot) {
      bool still = false;
      for (auto& s : subscribers) still = still || s.first == id;
      // Someone unsubscribed by an earlier callback in this delivery is not called.
      if (still) (*fn)(r);
    }
  }
};

Accelerometer::Accelerometer(App& app) : state_(std::make_shared<State>()) {
  if (app.onAccelerometer) logLine("accelerometer: replacing the previous accelerometer handler");
  std::weak_ptr<State> weak = state_;
  app.onAccelerometer = [weak](const AccelReading& r) {
    if (auto s = weak.lock()) s->receive(r);
  };
  app.onServicesTurn = [weak, previous = std::move(app.onServicesTurn)] {
    if (previous) previous();
    if (auto s = weak.lock()) s->turn();  // s keeps the state alive through the callbacks
  };
}

Accelerometer::~Accelerometer() = default;

Accelerometer::SubscriberId Accelerometer::subscribe(Callback fn) {
  if (!fn) {
    logLine("accelerometer: subscribe called without a callback; ignored");
    return 0;
  }
  SubscriberId id = state_->nextId++;
  // After the counter wraps, 0 is skipped because subscribe returns it for a refused callback.
  if (state_->nextId == 0) state_->nextId = 1;
  state_->subscribers.emplace_back(id, std::make_shared<Callback>(std::move(fn)));
  return id;
}

bool Accelerometer::unsubscribe(SubscriberId id) {
  auto& subs = state_->subscribers;
  for (auto it = subs.begin(); it != subs.end(); ++it)
    if (it->first == id) {
      subs.erase(it);
      return true;
    }
  return false;
}

size_t Accelerometer::subscriberCount() const { return state_->subscribers.size(); }

void Accelerometer::setInterval(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) {
    logLine("accelerometer: interval ", seconds, " s is not usable; one reading per tick");
    seconds = kDefaultInterval;
  }
  const double kMaxSeconds = 60;
  if (seconds > kMaxSeconds) {
    logLine("accelerometer: interval ", seconds, " s is too long; using ", kMaxSeconds, " s");
    seconds = kMaxSeconds;
  }
  // Rounds to the nearest tick: 2.4 ticks' worth becomes 2, and an interval of 0 is raised to 1.
  state_->everyTicks = std::max(1, static_cast<int>(std::lround(seconds / App::kTickSeconds)));
}

double Accelerometer::interval() const { return state_->everyTicks * App::kTickSeconds; }

std::optional<AccelReading> Accelerometer::lastReading() const { return state_->last; }

}  // namespace engine
