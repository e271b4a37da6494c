#include "game/utils/DialogTail.h"

#include <string>

using engine::DisplayObject;
using engine::Point;
using engine::Rect;

namespace {

// The coloured box of the frame shown (its name ends in "_box").
DisplayObject* shownBox(engine::Sprite& bubble) {
  for (int i = 0; i < bubble.numChildren(); ++i) {
    DisplayObject* c = bubble.childAt(i);
    if (!c || !c->shown() || !c->name()) continue;
    const std::string& n = *c->name();
    if (n.size() > 4 && n.compare(n.size() - 4, 4, "_box") == 0) return c;
  }
  return nullptr;
}

}  // namespace

Point dialogTailTip(engine::Sprite& bubble) {
  DisplayObject* box = shownBox(bubble);
  if (!box) return {0, 0};
  // The tail ends in the box picture's bottom corner, inside its outline.
  const Rect r = box->getBounds(&bubble);
  const float inset = 5 * box->scaleY();
  return box->scaleX() < 0 ? Point{r.x + inset, r.y + r.height - inset}
                           : Point{r.x + r.width - inset, r.y + r.height - inset};
}

void pointDialogAt(engine::Sprite& bubble, Point tip) {
  const Point t = dialogTailTip(bubble);
  bubble.setPosition(tip.x - t.x * bubble.scaleX(), tip.y - t.y * bubble.scaleY());
}

Point mouthOf(DisplayObject& speaker, DisplayObject& space, bool mirrored) {
  const Rect r = speaker.getBounds(&space);
  const float y = r.y + r.height * 0.12f;
  return mirrored ? Point{r.x + r.width * 0.62f, y} : Point{r.x + r.width * 0.38f, y};
}
