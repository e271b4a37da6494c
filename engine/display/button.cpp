/*
 * Turns touches into a pressed look and a triggered event. Hits on children are claimed by the
 * button, its own touch listener follows the phases, and the face is scaled while the finger stays
 * within the grown bounds.
 */
#include "engine/display/button.h"

namespace engine {

namespace {
// How far outside its bounds a finger may end and still count as a tap.
constexpr float kTapMargin = 20;
}  // namespace

Button::Button() : face_(std::make_shared<Sprite>()) {
  Sprite::addChild(face_);
  addEventListener(events::kTouch, [this](Event& e) { onTouch(e); });
}

DisplayObject* Button::hitTest(Point local) {
  if (!shown() || !touchable()) return nullptr;
  return Sprite::hitTest(local) ? this : nullptr;
}

void Button::setPressed(bool v) {
  if (pressed_ == v) return;
  pressed_ = v;
  // Back to the plain placement first, so the bounds below are measured unscaled.
  face_->setScale(1);
  face_->setPosition(0, 0);
  if (v) {
    Rect b = face_->getBounds(this);
    Point c = b.center();
    face_->setScale(kPressedScale);
    // Keeps the centre still: for a centre x of 50 the shift is 5, and 5 + 0.9 * 50 is 50 again.
    face_->setPosition(c.x * (1 - kPressedScale), c.y * (1 - kPressedScale));
  }
}

void Button::onTouch(Event& e) {
  const Touch* t = e.touch;
  if (!t || t->target != this) return;
  if (!enabled_) return;
  if (t->phase == TouchPhase::Began) {
    setPressed(true);
  } else if (t->phase == TouchPhase::Moved) {
    Rect b = getBounds(nullptr);
    Rect grown{b.x - kTapMargin, b.y - kTapMargin, b.width + 2 * kTapMargin, b.height + 2 * kTapMargin};
    setPressed(grown.contains(t->global));
  } else if (t->phase == TouchPhase::Ended) {
    // Saved because the next line clears it.
    bool wasPressed = pressed_;
    setPressed(false);
    Rect b = getBounds(nullptr);
    Rect grown{b.x - kTapMargin, b.y - kTapMargin, b.width + 2 * kTapMargin, b.height + 2 * kTapMargin};
    if (wasPressed && grown.contains(t->global)) {
      NodePtr keep = self();
      dispatchEventWith(events::kTriggered, true);
    }
  }
}

}  // namespace engine
