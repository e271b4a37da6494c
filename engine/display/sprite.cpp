/*
 * Manages an ordered list of children and passes drawing, hit testing, bounds and stage events
 * through it. The list shares ownership of the children, while each child holds a plain pointer
 * back, so the two must change together. List order is drawing order, and hit tests run through it
 * backwards so that the topmost child wins. Adding and removing run listeners midway, so the code
 * checks the tree again after them.
 */
#include "engine/display/sprite.h"

#include <algorithm>

#include "engine/display/stage.h"

namespace engine {

Sprite::Sprite() = default;
// Children can outlive the sprite through other NodePtrs, so their back pointers are cleared to
// keep them from dangling.
Sprite::~Sprite() {
  for (auto& c : children_) c->setParent(nullptr);
}

DisplayObject* Sprite::childAt(int index) const {
  return index >= 0 && index < numChildren() ? children_[index].get() : nullptr;
}

NodePtr Sprite::childPtrAt(int index) const {
  return index >= 0 && index < numChildren() ? children_[index] : nullptr;
}

DisplayObject* Sprite::childByName(std::string_view name) const {
  for (auto& c : children_)
    if (c->hasName(name)) return c.get();
  return nullptr;
}

int Sprite::childIndex(const DisplayObject* child) const {
  for (int i = 0; i < numChildren(); ++i)
    if (children_[i].get() == child) return i;
  return -1;
}

DisplayObject* Sprite::addChild(NodePtr child) { return addChildAt(std::move(child), numChildren()); }

DisplayObject* Sprite::addChildAt(NodePtr child, int index) {
  if (!child || child.get() == this) return nullptr;
  // A node cannot become its own descendant.
  if (child->isContainer() && static_cast<Sprite*>(child.get())->contains(this)) return nullptr;
  index = std::clamp(index, 0, numChildren());
  DisplayObject* raw = child.get();
  if (raw->parent() == this) {
    // A child already here is only moved, without events. Its own slot is counted, so appending to
    // a list of 3 means index 2.
    setChildIndex(raw, std::min(index, numChildren() - 1));
    return raw;
  }
  if (raw->parent()) raw->parent()->removeChild(raw);
  children_.insert(children_.begin() + index, child);
  raw->setParent(this);
  dirty();
  raw->dispatchEventWith(events::kAdded);
  // An "added" listener may already have moved the child elsewhere, hence the second look at its
  // parent.
  if (stage() && raw->parent() == this) broadcastEvent(raw, events::kAddedToStage);
  return raw;
}

void Sprite::removeChild(DisplayObject* child, bool dispose) {
  int i = childIndex(child);
  if (i >= 0) removeChildAt(i, dispose);
}

// Events go out while the child is still attached, so its listeners can still reach parent() and
// stage(). If a listener has already removed it, the erase is skipped, but disposal still happens.
void Sprite::removeChildAt(int index, bool dispose) {
  if (index < 0 || index >= numChildren()) return;
  NodePtr child = children_[index];  // keeps it alive through the events
  bool wasOnStage = stage() != nullptr;
  child->dispatchEventWith(events::kRemoved);
  if (wasOnStage) broadcastEvent(child.get(), events::kRemovedFromStage);
  // Listeners may have reordered the list; find the child again.
  int now = childIndex(child.get());
  if (now >= 0) {
    children_.erase(children_.begin() + now);
    child->setParent(nullptr);
  }
  dirty();
  if (dispose) child->dispose();
}

void Sprite::removeChildren(bool dispose) {
  while (!children_.empty()) removeChildAt(numChildren() - 1, dispose);
}

// The index is the final position, counted after the child is taken out: moving A to 2 in A, B, C
// gives B, C, A.
void Sprite::setChildIndex(DisplayObject* child, int index) {
  int old = childIndex(child);
  if (old < 0) return;
  index = std::clamp(index, 0, numChildren() - 1);
  if (old == index) return;
  NodePtr keep = children_[old];
  children_.erase(children_.begin() + old);
  children_.insert(children_.begin() + index, keep);
  dirty();
}

void Sprite::swapChildren(DisplayObject* a, DisplayObject* b) {
  int ia = childIndex(a), ib = childIndex(b);
  if (ia < 0 || ib < 0) return;
  std::swap(children_[ia], children_[ib]);
  dirty();
}

void Sprite::sortChildren(const std::function<bool(const DisplayObject*, const DisplayObject*)>& less) {
  std::stable_sort(children_.begin(), children_.end(),
                   [&](const NodePtr& a, const NodePtr& b) { return less(a.get(), b.get()); });
  dirty();
}

bool Sprite::contains(const DisplayObject* node) const {
  for (const DisplayObject* n = node; n; n = n->parent())
    if (n == this) return true;
  return false;
}

// Each child is measured straight in target space, which gives a tighter box under rotation than
// transforming a combined local one. Children hidden through visible() still count; those hidden
// by the timeline do not.
Rect Sprite::boundsIn(const Matrix& toTarget) const {
  bool any = false;
  Rect r;
  for (const auto& c : children_) {
    if (c->timelineHidden()) continue;
    Rect b = c->boundsIn(toTarget * c->transformationMatrix());
    r = any ? r.united(b) : b;
    any = true;
  }
  if (!any) {
    Point p = toTarget.apply({0, 0});
    return {p.x, p.y, 0, 0};
  }
  return r;
}

DisplayObject* Sprite::hitTest(Point local) {
  if (!shown() || !touchable()) return nullptr;
  for (int i = numChildren() - 1; i >= 0; --i) {
    DisplayObject* c = children_[i].get();
    Point p = c->transformationMatrix().inverted().apply(local);
    if (DisplayObject* hit = c->hitTest(p)) return touchGroup_ ? this : hit;
  }
  return nullptr;
}

void Sprite::render(const RenderState& state) {
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->renderSubtree(state);
}

// The list is emptied before any child is disposed, so code running meanwhile finds no
// half-disposed children here. Unlike removeChildren(), this sends no removal events.
void Sprite::dispose() {
  auto kids = std::move(children_);
  children_.clear();
  for (auto& c : kids) {
    c->setParent(nullptr);
    c->dispose();
  }
  DisplayObject::dispose();
}

// Each node gets its own event, without bubbling. Children are pushed in reverse so they pop in
// list order: P holding A (with a1) and B yields P, A, a1, B, and B, a1, A, P when leaving. A
// collected node is still told even if an earlier listener detached it.
void broadcastEvent(DisplayObject* node, std::string_view type) {
  // Collect first: listeners may change the tree while we deliver.
  std::vector<NodePtr> all;
  std::vector<DisplayObject*> stack{node};
  while (!stack.empty()) {
    DisplayObject* n = stack.back();
    stack.pop_back();
    if (auto sp = n->weak_from_this().lock()) all.push_back(sp);
    if (n->isContainer()) {
      auto& kids = static_cast<Sprite*>(n)->children();
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(it->get());
    }
  }
  // Leaving the stage is told children first, so each node cleans up before its parent does.
  if (type == events::kRemovedFromStage) std::reverse(all.begin(), all.end());
  for (auto& n : all) {
    if (!n->hasEventListener(type)) continue;
    Event e;
    e.type = std::string(type);
    e.target = n.get();
    e.currentTarget = n.get();
    n->invokeListeners(e);
  }
}

}  // namespace engine
