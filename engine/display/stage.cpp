/*
 * Tracks live touches, runs the per-tick frame work and draws the tree. handleTouch updates
 * touches_ and passes a copy to dispatchTouch, which sends the event to the node hit when the
 * touch began. advanceFrames walks an owning snapshot, so listeners may change the tree meanwhile.
 * renderTo picks the frame's scale and offset, and renderStage draws the tree and bars within it.
 */
#include "engine/display/stage.h"

namespace engine {

Stage::Stage(float width, float height) : width_(width), height_(height) {}

void Stage::setStageSize(float width, float height) {
  width_ = width;
  height_ = height;
  dirty();
  broadcastEvent(this, events::kResize);
}

DisplayObject* Stage::hitTest(Point local) {
  if (DisplayObject* hit = Sprite::hitTest(local)) return hit;
  return this;
}

void Stage::handleTouch(int id, TouchPhase phase, Point global) {
  auto it = touches_.find(id);
  if (phase == TouchPhase::Began || it == touches_.end()) {
    if (phase != TouchPhase::Began) return;  // moved/ended of an unknown touch: nothing to report
    if (it != touches_.end()) touches_.erase(it);  // a began without its ended: start over
    ActiveTouch t;
    t.touch.id = id;
    t.touch.phase = TouchPhase::Began;
    t.touch.global = t.touch.previousGlobal = global;
    DisplayObject* hit = hitTest(global);
    t.touch.target = hit;
    // The weak handle owns nothing; it lets dispatchTouch notice that the node has been freed
    // since.
    if (hit) t.target = hit->weak_from_this();
    it = touches_.emplace(id, std::move(t)).first;
  } else {
    // Must run before global is overwritten: a touch going from (100, 200) to (110, 200) reports
    // both points. There is no new hit test, so the target stays.
    it->second.touch.previousGlobal = it->second.touch.global;
    it->second.touch.global = global;
    it->second.touch.phase = phase;
  }
  // Listeners may re-enter and change touches_, so dispatch uses a copy. An ended touch leaves the
  // map first, so activeTouches() no longer counts it when listeners run.
  ActiveTouch active = it->second;
  if (phase == TouchPhase::Ended) touches_.erase(it);
  dispatchTouch(active);
}

void Stage::dispatchTouch(ActiveTouch& t) {
  NodePtr target = t.target.lock();
  if (!target || target->disposed()) return;
  Event e;
  e.type = std::string(events::kTouch);
  e.bubbles = true;
  e.target = target.get();
  // Every touch of the same target, the changed one included.
  for (auto& [id, other] : touches_)
    if (id != t.touch.id && other.touch.target == target.get()) e.touches.push_back(other.touch);
  // Pushed last because e.touch points into the vector, and a later push_back could move the
  // elements.
  e.touches.push_back(t.touch);
  e.touch = &e.touches.back();
  target->dispatchEvent(e);
}

void Stage::cancelTouches() {
  // Ids are copied because handleTouch erases entries; each is looked up again in case a listener
  // already ended it.
  std::vector<int> ids;
  for (auto& [id, t] : touches_) ids.push_back(id);
  for (int id : ids) {
    auto it = touches_.find(id);
    if (it != touches_.end()) handleTouch(id, TouchPhase::Ended, it->second.touch.global);
  }
}

bool Stage::handleKey(bool down, int keyCode) {
  Event e;
  e.type = std::string(down ? events::kKeyDown : events::kKeyUp);
  e.keyCode = keyCode;
  e.target = this;
  e.currentTarget = this;
  invokeListeners(e);
  return e.defaultPrevented;
}

void Stage::handleWheel(float dx, float dy) {
  Event e;
  e.type = std::string(events::kWheel);
  e.wheelX = dx;
  e.wheelY = dy;
  e.target = this;
  e.currentTarget = this;
  invokeListeners(e);
}

void Stage::advanceFrames(double seconds) {
  // Snapshot of the tree: nodes added this tick start next tick, removed ones are skipped.
  frameList_.clear();
  std::vector<DisplayObject*> stack;
  // Pushed in reverse so the bottom child is popped first; parents come before their children.
  for (auto it = children().rbegin(); it != children().rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    DisplayObject* n = stack.back();
    stack.pop_back();
    frameList_.push_back(n->self());
    if (n->isContainer()) {
      auto& kids = static_cast<Sprite*>(n)->children();
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(it->get());
    }
  }
  std::vector<NodePtr> list;
  list.swap(frameList_);
  for (auto& n : list)
    if (!n->disposed() && n->stage() == this) n->advanceFrame(seconds);
  Event e;
  e.type = std::string(events::kEnterFrame);
  e.passedTime = seconds;
  for (auto& n : list) {
    if (n->disposed() || !n->hasEventListener(events::kEnterFrame) || n->stage() != this) continue;
    e.target = e.currentTarget = n.get();
    // One Event serves all the nodes, so a stop at one must not carry over.
    e.stopped = false;
    n->invokeListeners(e);
  }
  // The snapshot starts at the children, so the stage gets its own event here, last.
  if (hasEventListener(events::kEnterFrame)) {
    e.target = e.currentTarget = this;
    invokeListeners(e);
  }
  list.clear();
  frameList_.swap(list);  // keep the capacity
}

FrameStats Stage::renderTo(Renderer& r, int fbWidth, int fbHeight, DisplayObject* overlay) {
  return renderTo(r, fbWidth, fbHeight, {0, 0, static_cast<float>(fbWidth), static_cast<float>(fbHeight)}, overlay);
}

FrameStats Stage::renderTo(Renderer& r, int fbWidth, int fbHeight, const Rect& viewport, DisplayObject* overlay) {
  const bool whole = viewport.x <= 0 && viewport.y <= 0 && viewport.width >= fbWidth && viewport.height >= fbHeight;
  Point offset{0, 0}, frame{width_, height_};
  if (whole || viewport.empty() || height_ <= 0) {
    r.beginFrame(fbWidth, fbHeight, width_, height_, clearColor_);
  } else {
    // Example: an 800 x 600 stage on a 2000 x 1200 device with viewport (200, 0, 1600, 1200) gives
    // unit 2, frame 1000 x 600 and offset (100, 0).
    const float unit = viewport.height / height_;
    frame = {fbWidth / unit, fbHeight / unit};
    offset = {viewport.x / unit, viewport.y / unit};
    r.beginFrame(fbWidth, fbHeight, frame.x, frame.y, 0x000000FF);
  }
  renderStage(r, offset, frame);
  // Read before the overlay is drawn, which keeps its cost out of the result.
  FrameStats own = r.flushStats();
  if (overlay) {
    RenderState s;
    s.renderer = &r;
    s.rasterScale = rasterScale_;
    s.matrix.tx = offset.x;
    s.matrix.ty = offset.y;
    overlay->renderSubtree(s);
  }
  r.endFrame();
  return own;
}

void Stage::renderStage(Renderer& r, Point offset, Point frame) {
  RenderState s;
  s.renderer = &r;
  s.rasterScale = rasterScale_;
  s.matrix.tx = offset.x;
  s.matrix.ty = offset.y;
  // Half a unit of slack keeps rounding in the frame size from producing hairline bars.
  const bool boxed = frame.x > width_ + 0.5f || frame.y > height_ + 0.5f;
  auto fill = [&](Rect area, uint32_t rgba) {
    if (area.empty()) return;
    QuadStyle q;
    q.r = ((rgba >> 24) & 0xFF) / 255.f;
    q.g = ((rgba >> 16) & 0xFF) / 255.f;
    q.b = ((rgba >> 8) & 0xFF) / 255.f;
    q.alpha = (rgba & 0xFF) / 255.f;
    r.drawQuad(nullptr, Matrix{}, area, {0, 0, 1, 1}, q);
  };
  if (boxed) fill({offset.x, offset.y, width_, height_}, clearColor_);
  Sprite::render(s);
  if (!boxed) return;
  // What the tree draws beyond the stage's edges is covered by the bars.
  const float right = offset.x + width_, bottom = offset.y + height_;
  // These two bars span the full width and the side bars only the stage's height, so they do not
  // overlap. Bars without area are skipped by fill.
  fill({0, 0, frame.x, offset.y}, 0x000000FF);
  fill({0, bottom, frame.x, frame.y - bottom}, 0x000000FF);
  fill({0, offset.y, offset.x, height_}, 0x000000FF);
  fill({right, offset.y, frame.x - right, height_}, 0x000000FF);
}

}  // namespace engine
