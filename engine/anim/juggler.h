// The animation clock: advances tweens and delayed calls with a time scale.
// Anything added during an advance first runs on the next one, so a delayed call of 0 s
// never runs at once. A time scale of 0 freezes every tween and delayed call.
//   uint32_t id = juggler.delayCall(1.5, [] { ... }, node);   // node kept alive, skipped if disposed
//   juggler.cancelCall(id);
//   juggler.add(tween);
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/anim/tween.h"

namespace engine {

class Juggler {
 public:
  Juggler();
  ~Juggler();

  // Advances by seconds × time scale.
  void advanceTime(double seconds);
  double timeScale() const { return timeScale_; }
  void setTimeScale(double s) { timeScale_ = s < 0 ? 0 : s; }
  double elapsed() const { return elapsed_; }

  TweenPtr add(TweenPtr tween);
  void removeTween(const Tween* tween);
  void removeTweensOf(const DisplayObject* target);
  // Tweens whose target is `root` or inside it.
  void removeTweensIn(const DisplayObject* root);
  bool hasTweensOf(const DisplayObject* target) const;

  // Ids are unique among pending calls (never 0). `owner`, if given, is kept alive until the
  // call runs or is cancelled; a call whose owner has been disposed does nothing.
  uint32_t delayCall(double seconds, std::function<void()> fn, NodePtr owner = nullptr);
  bool cancelCall(uint32_t id);  // false when it already ran or never existed
  void cancelCallsOf(const DisplayObject* owner);
  void cancelCallsIn(const DisplayObject* root);
  bool isPending(uint32_t id) const;

  void purge();  // drops every tween and call
  size_t tweenCount() const;
  size_t callCount() const;

 private:
  struct Item {
    TweenPtr tween;            // a tween, or
    uint32_t id = 0;           // a delayed call
    double remaining = 0;
    std::function<void()> fn;
    NodePtr owner;
    bool dead = false;
  };
  template <class Pred>
  void killIf(Pred pred);
  std::vector<Item> items_;
  double timeScale_ = 1;
  double elapsed_ = 0;
  uint32_t nextId_ = 1;
  int depth_ = 0;  // > 0 while advancing
};

}  // namespace engine
