/*
 * Keeps each dispatcher's listeners in one list in order of registration, and answers which touch
 * of an event concerns a given node. Delivery works on a copy of the matching entries, so
 * listeners can add or remove others, or themselves, while an event is under way. Climbing to
 * ancestors is left to the caller.
 */
#include "engine/display/event.h"

#include <algorithm>

#include "engine/display/display_object.h"

namespace engine {

Point Touch::location(const DisplayObject* space) const {
  return space ? space->globalToLocal(global) : global;
}

Point Touch::previousLocation(const DisplayObject* space) const {
  return space ? space->globalToLocal(previousGlobal) : previousGlobal;
}

// Both points are converted before subtracting, so the space's scale and rotation apply: 10 stage
// units are 5 inside a node scaled by 2.
Point Touch::movement(const DisplayObject* space) const {
  return location(space) - previousLocation(space);
}

// Prefers the event's own touch pointer when ids match. Otherwise the result points into touches
// and lasts only as long as that vector is unchanged. A null node matches nothing.
const Touch* Event::getTouch(const DisplayObject* node, TouchPhase phase) const {
  for (const auto& t : touches)
    if (t.phase == phase && t.target && (t.target == node || (node && node->contains(t.target)))) {
      if (touch && touch->id == t.id) return touch;
      return &t;
    }
  return nullptr;
}

const Touch* Event::getTouch(const DisplayObject* node) const {
  if (touch && touch->target && (touch->target == node || (node && node->contains(touch->target)))) return touch;
  for (const auto& t : touches)
    if (t.target && (t.target == node || (node && node->contains(t.target)))) return &t;
  return nullptr;
}

int EventDispatcher::addEventListener(std::string_view type, EventListener listener) {
  int id = nextId_++;
  listeners_.push_back({std::string(type), id, std::make_shared<EventListener>(std::move(listener))});
  return id;
}

void EventDispatcher::removeEventListener(std::string_view type, int id) {
  auto it = std::find_if(listeners_.begin(), listeners_.end(),
                         [&](const Entry& e) { return e.id == id && e.type == type; });
  if (it != listeners_.end()) listeners_.erase(it);
}

void EventDispatcher::removeEventListeners(std::string_view type) {
  if (type.empty()) {
    listeners_.clear();
    return;
  }
  std::erase_if(listeners_, [&](const Entry& e) { return e.type == type; });
}

bool EventDispatcher::hasEventListener(std::string_view type) const {
  return std::any_of(listeners_.begin(), listeners_.end(), [&](const Entry& e) { return e.type == type; });
}

// The shared pointer keeps a function alive even if it removes itself while running. The
// dispatcher itself must outlive the loop, since listeners_ is read again before each call.
void EventDispatcher::invokeListeners(Event& e) {
  if (listeners_.empty()) return;
  // Snapshot: listeners added during dispatch wait for the next event; removed ones are skipped.
  std::vector<std::pair<int, std::shared_ptr<EventListener>>> snapshot;
  for (const auto& l : listeners_)
    if (l.type == e.type) snapshot.emplace_back(l.id, l.fn);
  for (auto& [id, fn] : snapshot) {
    bool still = std::any_of(listeners_.begin(), listeners_.end(), [&](const Entry& x) { return x.id == id; });
    if (still) (*fn)(e);
  }
}

}  // namespace engine
