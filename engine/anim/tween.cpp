/*
 * Moves node properties along an easing curve as its owner feeds time steps to advance(). Start
 * values are read from the node on the first step past the delay, not at construction, so changes
 * made to the node before then count. Each later step turns elapsed time into a ratio, eases it,
 * writes the properties and calls the update callback; the end of a run then leads to another run
 * or to completion.
 */
#include "engine/anim/tween.h"

#include <algorithm>

namespace engine {

// An unknown name returns false and leaves *out untouched.
bool tweenPropertyFromName(std::string_view n, TweenProperty* out) {
  static const std::pair<std::string_view, TweenProperty> table[] = {
      {"x", TweenProperty::X},           {"y", TweenProperty::Y},
      {"alpha", TweenProperty::Alpha},   {"scale", TweenProperty::Scale},
      {"scaleX", TweenProperty::ScaleX}, {"scaleY", TweenProperty::ScaleY},
      {"rotation", TweenProperty::Rotation}};
  for (auto& [name, p] : table)
    if (name == n) {
      *out = p;
      return true;
    }
  return false;
}

Tween::Tween(NodePtr target, double seconds, std::string_view easing)
    : Tween(std::move(target), seconds, easingByName(easing)) {}

Tween::Tween(NodePtr target, double seconds, EasingFn easing)
    : target_(std::move(target)), total_(std::max(0.0, seconds)), ease_(easing) {}

void Tween::animate(TweenProperty p, float to) {
  // A property is listed once: animating X to 100 and then to 50 leaves one entry that ends at 50.
  for (auto& pr : props_)
    if (pr.p == p) {
      pr.end = to;
      return;
    }
  props_.push_back({p, 0, to});
}

bool Tween::animate(std::string_view name, float to) {
  TweenProperty p;
  if (!tweenPropertyFromName(name, &p)) return false;
  animate(p, to);
  return true;
}

void Tween::setDelay(double seconds) {
  // The delay is kept as negative elapsed time before the first run.
  if (!started_) current_ = -std::max(0.0, seconds);
}

float Tween::read(TweenProperty p) const {
  DisplayObject& t = *target_;
  switch (p) {
    case TweenProperty::X: return t.x();
    case TweenProperty::Y: return t.y();
    case TweenProperty::Alpha: return t.alpha();
    // Scale has a single start value, taken from scaleX.
    case TweenProperty::Scale: return t.scaleX();
    case TweenProperty::ScaleX: return t.scaleX();
    case TweenProperty::ScaleY: return t.scaleY();
    case TweenProperty::Rotation: return t.rotation();
  }
  return 0;
}

void Tween::write(TweenProperty p, float v) {
  DisplayObject& t = *target_;
  switch (p) {
    case TweenProperty::X: t.setX(v); break;
    case TweenProperty::Y: t.setY(v); break;
    case TweenProperty::Alpha: t.setAlpha(v); break;
    case TweenProperty::Scale: t.setScale(v); break;
    case TweenProperty::ScaleX: t.setScaleX(v); break;
    case TweenProperty::ScaleY: t.setScaleY(v); break;
    case TweenProperty::Rotation: t.setRotation(v); break;
  }
}

bool Tween::advance(double seconds) {
  if (complete_) return true;
  // A tween whose node is missing or disposed ends here without calling onComplete_.
  if (!target_ || target_->disposed()) {
    complete_ = true;
    return true;
  }
  if (seconds <= 0) return false;
  current_ += seconds;
  // The rest of a step that crosses the delay counts: a delay of 0.5 and a step of 0.6 start the
  // run 0.1 s in.
  if (current_ <= 0) return false;  // still in its delay
  if (!started_) {
    started_ = true;
    for (auto& pr : props_) pr.start = read(pr.p);
  }
  double ratio = total_ > 0 ? std::min(1.0, current_ / total_) : 1.0;
  // cycle_ counts finished runs, so odd ones go back. The ratio is turned round before easing, so
  // the way back retraces the same curve.
  bool backwards = reverse_ && (cycle_ % 2 == 1);
  float eased = ease_(static_cast<float>(backwards ? 1.0 - ratio : ratio));
  for (auto& pr : props_) write(pr.p, pr.start + (pr.end - pr.start) * eased);
  if (onUpdate_) onUpdate_();
  if (current_ < total_) return false;
  // A count of 3 goes to 2 and then 1 as runs end, and the third run falls through to completion;
  // 0 is never counted down.
  if (repeat_ == 0 || repeat_ > 1) {
    if (repeat_ > 1) --repeat_;
    ++cycle_;
    // Surplus time carries over: ending a 1 s run at 1.25 starts the next at 0.25. One call ends
    // at most one run.
    current_ = std::max(0.0, current_ - total_);
    if (total_ <= 0) current_ = 0;
    return false;
  }
  complete_ = true;
  if (onComplete_) {
    // Moved out first, so the callback and what it captured are released once it returns;
    // isComplete() is already true while it runs.
    auto cb = std::move(onComplete_);
    cb();
  }
  return true;
}

}  // namespace engine
