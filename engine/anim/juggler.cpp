/*
 * Keeps tweens and delayed calls in one list and runs them in the order they were added. While
 * advanceTime walks the list, additions go to the end and removals only mark items dead; the
 * outermost advance erases the dead ones when it is done. Queries skip dead items, so a removed
 * item is gone for callers at once, even from inside a callback.
 */
#include "engine/anim/juggler.h"

#include <algorithm>

#include "engine/display/sprite.h"

namespace engine {

Juggler::Juggler() = default;
Juggler::~Juggler() = default;

// A null tween is handed back without being listed, and one already listed is not added again, or
// it would advance twice per tick.
TweenPtr Juggler::add(TweenPtr tween) {
  if (!tween) return tween;
  for (const auto& it : items_)
    if (!it.dead && it.tween == tween) return tween;
  Item item;
  item.tween = tween;
  items_.push_back(std::move(item));
  return tween;
}

template <class Pred>
void Juggler::killIf(Pred pred) {
  for (auto& it : items_)
    if (!it.dead && pred(it)) {
      it.dead = true;
      // Drop captured state now; during an advance the slot itself is compacted afterwards.
      if (depth_ == 0) continue;
      it.fn = nullptr;
      it.owner.reset();
      it.tween.reset();
    }
  if (depth_ == 0) std::erase_if(items_, [](const Item& i) { return i.dead; });
}

void Juggler::removeTween(const Tween* tween) {
  // Delayed calls have an empty tween pointer, so without the test for null a null argument would
  // remove all of them.
  killIf([&](const Item& i) { return i.tween.get() == tween && tween; });
}

void Juggler::removeTweensOf(const DisplayObject* target) {
  killIf([&](const Item& i) { return i.tween && i.tween->target() == target; });
}

void Juggler::removeTweensIn(const DisplayObject* root) {
  if (!root) return;
  killIf([&](const Item& i) { return i.tween && i.tween->target() && root->contains(i.tween->target()); });
}

bool Juggler::hasTweensOf(const DisplayObject* target) const {
  return std::any_of(items_.begin(), items_.end(),
                     [&](const Item& i) { return !i.dead && i.tween && i.tween->target() == target; });
}

uint32_t Juggler::delayCall(double seconds, std::function<void()> fn, NodePtr owner) {
  uint32_t id = nextId_++;
  // The counter can wrap to 0, which is also the id that tween items carry, so it skips to 1.
  if (nextId_ == 0) nextId_ = 1;
  while (isPending(id)) {  // after wrap-around, skip ids still in use
    id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;
  }
  Item item;
  item.id = id;
  item.remaining = std::max(0.0, seconds);
  item.fn = std::move(fn);
  item.owner = std::move(owner);
  items_.push_back(std::move(item));
  return id;
}

bool Juggler::isPending(uint32_t id) const {
  return std::any_of(items_.begin(), items_.end(), [&](const Item& i) { return !i.dead && !i.tween && i.id == id; });
}

bool Juggler::cancelCall(uint32_t id) {
  bool found = isPending(id);
  if (found) killIf([&](const Item& i) { return !i.tween && i.id == id; });
  return found;
}

void Juggler::cancelCallsOf(const DisplayObject* owner) {
  killIf([&](const Item& i) { return !i.tween && i.owner && i.owner.get() == owner; });
}

void Juggler::cancelCallsIn(const DisplayObject* root) {
  if (!root) return;
  killIf([&](const Item& i) { return !i.tween && i.owner && root->contains(i.owner.get()); });
}

void Juggler::purge() {
  killIf([](const Item&) { return true; });
}

size_t Juggler::tweenCount() const {
  return std::count_if(items_.begin(), items_.end(), [](const Item& i) { return !i.dead && i.tween; });
}

size_t Juggler::callCount() const {
  return std::count_if(items_.begin(), items_.end(), [](const Item& i) { return !i.dead && !i.tween; });
}

void Juggler::advanceTime(double seconds) {
  double dt = seconds * timeScale_;
  // With a time scale of 0 this returns before elapsed_ moves.
  if (dt <= 0) return;
  elapsed_ += dt;
  ++depth_;
  // Only what existed before this advance runs now; items appended meanwhile wait.
  size_t n = items_.size();
  for (size_t i = 0; i < n; ++i) {
    if (items_[i].dead) continue;
    if (items_[i].tween) {
      TweenPtr t = items_[i].tween;  // the vector may grow during advance
      bool done = t->advance(dt);
      // The callback may have removed this tween, which empties the slot; only a slot that still
      // holds it is marked.
      if (done && i < items_.size() && items_[i].tween == t) items_[i].dead = true;
      continue;
    }
    items_[i].remaining -= dt;
    // The tolerance absorbs rounding: 1 s less ten steps of 0.1 leaves about 1.4e-16, and the call
    // should still run on the tenth.
    if (items_[i].remaining > 1e-9) continue;
    // The call leaves its slot before it runs, since the callback may grow the vector. Its id is
    // no longer pending by then, so cancelling itself returns false.
    Item call = std::move(items_[i]);
    items_[i].dead = true;
    items_[i].fn = nullptr;
    items_[i].owner.reset();
    if (call.owner && call.owner->disposed()) continue;
    if (call.fn) call.fn();
  }
  --depth_;
  // A nested advance must not erase, because that would shift the indexes the outer loop still
  // uses.
  if (depth_ == 0) std::erase_if(items_, [](const Item& i) { return i.dead; });
}

}  // namespace engine
