// A tween moves node properties from their values at its start to targets over a duration.
//   auto t = std::make_shared<Tween>(node, 0.5, "easeOut");
//   t->animate(TweenProperty::X, 100); t->setOnComplete([] { ... }); juggler.add(t);
#pragma once
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/anim/easing.h"
#include "engine/display/display_object.h"

namespace engine {

enum class TweenProperty { X, Y, Alpha, Scale, ScaleX, ScaleY, Rotation };
bool tweenPropertyFromName(std::string_view name, TweenProperty* out);

class Tween {
 public:
  Tween(NodePtr target, double seconds, std::string_view easing = "linear");
  Tween(NodePtr target, double seconds, EasingFn easing);

  void animate(TweenProperty p, float to);
  bool animate(std::string_view propertyName, float to);  // false for an unknown name

  DisplayObject* target() const { return target_.get(); }
  double totalTime() const { return total_; }
  double currentTime() const { return current_; }
  bool isComplete() const { return complete_; }

  void setDelay(double seconds);
  // Runs in all; 0 repeats forever. With reverse, every second run goes back.
  void setRepeatCount(int n) { repeat_ = n; }
  int repeatCount() const { return repeat_; }
  void setReverse(bool v) { reverse_ = v; }
  void setOnComplete(std::function<void()> f) { onComplete_ = std::move(f); }
  void setOnUpdate(std::function<void()> f) { onUpdate_ = std::move(f); }

  // Advances by seconds (already scaled); returns true once the tween has finished for good.
  bool advance(double seconds);

 private:
  struct Prop {
    TweenProperty p;
    float start = 0, end = 0;
  };
  float read(TweenProperty p) const;
  void write(TweenProperty p, float v);
  NodePtr target_;
  double total_;
  double current_ = 0;
  EasingFn ease_;
  std::vector<Prop> props_;
  int repeat_ = 1;
  int cycle_ = 0;
  bool reverse_ = false;
  bool started_ = false;
  bool complete_ = false;
  std::function<void()> onComplete_, onUpdate_;
};

using TweenPtr = std::shared_ptr<Tween>;

}  // namespace engine
