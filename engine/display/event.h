// Events of the display list: typed by name, optionally bubbling through ancestors.
//   int id = node->addEventListener(events::kTriggered, [](Event& e) { ... });
//   node->removeEventListener(events::kTriggered, id);
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class DisplayObject;

namespace events {
inline constexpr std::string_view kAddedToStage = "addedToStage";
inline constexpr std::string_view kRemovedFromStage = "removedFromStage";
inline constexpr std::string_view kAdded = "added";
inline constexpr std::string_view kRemoved = "removed";
inline constexpr std::string_view kEnterFrame = "enterFrame";
inline constexpr std::string_view kTouch = "touch";
inline constexpr std::string_view kTriggered = "triggered";  // a button was tapped; bubbles
inline constexpr std::string_view kComplete = "complete";    // a clip reached the end of its segment
inline constexpr std::string_view kKeyDown = "keyDown";
inline constexpr std::string_view kKeyUp = "keyUp";
inline constexpr std::string_view kWheel = "wheel";  // to the stage's listeners
inline constexpr std::string_view kResize = "resize";
}  // namespace events

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
  int id = 0;
  TouchPhase phase = TouchPhase::Began;
  Point global;          // stage coordinates now
  Point previousGlobal;  // stage coordinates at the previous event of this touch
  DisplayObject* target = nullptr;  // the node the touch began on; kept for its whole life
  Point location(const DisplayObject* space) const;
  Point previousLocation(const DisplayObject* space) const;
  Point movement(const DisplayObject* space) const;
};

struct Event {
  std::string type;
  bool bubbles = false;
  DisplayObject* target = nullptr;
  DisplayObject* currentTarget = nullptr;
  bool stopped = false;
  // Touch events: the touch that changed, and every touch of the same target.
  const Touch* touch = nullptr;
  std::vector<Touch> touches;
  // Key events.
  int keyCode = 0;
  bool defaultPrevented = false;
  // Wheel events: steps, x to the right, y away from the user.
  float wheelX = 0, wheelY = 0;
  // Enter-frame: seconds since the last frame.
  double passedTime = 0;

  void stopPropagation() { stopped = true; }
  void preventDefault() { defaultPrevented = true; }
  // The touch of this event in the given phase, if its target is `node` or inside it.
  const Touch* getTouch(const DisplayObject* node, TouchPhase phase) const;
  const Touch* getTouch(const DisplayObject* node) const;
};

using EventListener = std::function<void(Event&)>;

class EventDispatcher {
 public:
  virtual ~EventDispatcher() = default;
  // Returns an id for removal; ids are unique per dispatcher.
  int addEventListener(std::string_view type, EventListener listener);
  void removeEventListener(std::string_view type, int id);
  // Empty type: every listener of every type.
  void removeEventListeners(std::string_view type = {});
  bool hasEventListener(std::string_view type) const;
  // Calls this node's listeners of e.type (not ancestors'); safe if listeners change meanwhile.
  void invokeListeners(Event& e);

 private:
  struct Entry {
    std::string type;
    int id;
    std::shared_ptr<EventListener> fn;
  };
  std::vector<Entry> listeners_;
  int nextId_ = 1;
};

}  // namespace engine
