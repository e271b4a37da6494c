// A tappable sprite: shows a pressed look while held and raises a bubbling "triggered"
// event (target: the button) when a touch that began on it ends over it.
#pragma once
#include "engine/display/sprite.h"

namespace engine {

class Button : public Sprite {
 public:
  Button();
  // The face: children placed like a sprite's; the pressed look scales it about its centre.
  Sprite& face() { return *face_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool v) { enabled_ = v; }
  bool pressed() const { return pressed_; }
  static constexpr float kPressedScale = 0.9f;

  DisplayObject* hitTest(Point local) override;

 private:
  void onTouch(Event& e);
  void setPressed(bool v);
  std::shared_ptr<Sprite> face_;
  bool enabled_ = true;
  bool pressed_ = false;
};

}  // namespace engine
