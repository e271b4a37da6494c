/*
 * Gives a display node its life on the stage: it reacts to being added, removed and resized, and
 * offers timers, tweens, placement, touch and depth helpers. Placement calls build a rule, apply
 * it through place and store it through remember; onStageResize later runs the stored rules
 * through the same place. Rules hold weak references, so they do not keep a node alive. Delayed
 * calls and started tweens run on the juggler that Game supplies.
 */
#include "game/ToolsRef.h"

#include <algorithm>
#include <cmath>

#include "engine/display/stage.h"
#include "game/Game.h"
#include "game/utils/GameLoadingEffect.h"
#include "log.h"

using namespace engine;

// The target checks make each handler react only to an event aimed at this node itself, not to one
// raised for another node.
ToolsRef::ToolsRef() {
  addedListener_ = addEventListener(events::kAddedToStage, [this](Event& e) {
    if (e.target == this) onStageAdded();
  });
  addEventListener(events::kRemovedFromStage, [this](Event& e) {
    if (e.target == this) onRemove();
  });
  addEventListener(events::kResize, [this](Event& e) {
    if (e.target == this) onStageResize();
  });
}

ToolsRef::~ToolsRef() = default;

void ToolsRef::onStageAdded() {
  auto cloud = Game::cloud;
  // Only a direct child of Game::root closes the cloud. The callback holds a weak pointer, so it
  // neither keeps the node alive nor calls onClosed once it is gone. onInit does not wait for
  // onClosed.
  if (cloud && Game::root && parent() == Game::root.get()) {
    std::weak_ptr<DisplayObject> weak = weak_from_this();
    cloud->close([weak] {
      if (auto self = weak.lock()) static_cast<ToolsRef*>(self.get())->onClosed();
    });
  }
  onInit();
}

void ToolsRef::onRemove() {
  _dragEvent.clear();
  _alignRules.clear();
  removeChildren(true);
  // This also drops the listeners set in the constructor, which is why adding the node again does
  // not reach onInit.
  removeEventListeners();
}

uint32_t ToolsRef::setTimeout(double time, std::function<void()> func) {
  uint32_t id = Game::juggler().delayCall(time, std::move(func), self());
  _timeout.push_back(id);
  return id;
}

void ToolsRef::removeAllTimeout() {
  // The list may hold ids whose call has already run, as nothing takes them out when a call fires.
  for (uint32_t id : _timeout) Game::juggler().cancelCall(id);
  _timeout.clear();
}

// Returns null for a null node, so callers test the result before using it. An unknown property is
// logged and skipped while the others still animate.
std::shared_ptr<Tween> ToolsRef::animate(const NodePtr& displayObject, double time, const TweenObj& tweenObj,
                                         const std::string& transition, bool run) {
  if (!displayObject) return nullptr;
  auto tween = std::make_shared<Tween>(displayObject, time, transition.empty() ? "linear" : transition);
  for (const auto& [key, value] : tweenObj)
    if (!tween->animate(key, static_cast<float>(value))) log("unknown tween property", key);
  if (run) Game::juggler().add(tween);
  else log("no run animate");
  return tween;
}

void ToolsRef::animates(const std::vector<NodePtr>& display, double time, const TweenObj& tweenObj,
                        const std::string& transition) {
  for (const auto& d : display) animate(d, time, tweenObj, transition);
}

std::shared_ptr<Tween> ToolsRef::setRunAction(const NodePtr& display, double time, int loop) {
  // Created unstarted so that the repeat count and reverse are set before the juggler gets the
  // tween.
  auto t = animate(display, time, {{"rotation", -0.15}}, "linear", false);
  if (!t) return t;
  t->setRepeatCount(loop);
  t->setReverse(true);
  Game::juggler().add(t);
  return t;
}

void ToolsRef::align(DisplayObject* display, std::optional<double> left, std::optional<double> right,
                     std::optional<double> top, std::optional<double> bottom, std::optional<double> centerX,
                     std::optional<double> centerY) {
  if (!display) return;
  AlignRule rule{display->weak_from_this(), left, right, top, bottom, centerX, centerY};
  rule.placed = place(rule, display, {0, 0});
  remember(std::move(rule));
}

// Filling changes size and pivot but not position, so the rule's placed stays at its default.
void ToolsRef::fillStage(Quad* quad, bool centred) {
  if (!quad) return;
  AlignRule rule{quad->weak_from_this()};
  rule.fill = true;
  rule.centred = centred;
  place(rule, quad, {0, 0});
  remember(std::move(rule));
}

void ToolsRef::coverStage(DisplayObject* display) {
  if (!display) return;
  AlignRule rule{display->weak_from_this(), std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0.0, 0.0};
  rule.cover = true;
  rule.placed = place(rule, display, {0, 0});
  remember(std::move(rule));
}

// Works in stage coordinates and converts to the parent's at the end. On each axis left or top
// wins over right or bottom, which win over the centre, so the default centre of 0 does not
// disturb an explicit edge. Offsets lose their fraction: on a stage 800 wide, right = 50.7 gives
// 800 - 50 = 750.
Point ToolsRef::place(AlignRule& rule, DisplayObject* display, Point offset) {
  Stage* st = Game::stage();
  float sw = st ? st->stageWidth() : 0, sh = st ? st->stageHeight() : 0;
  if (rule.cover) {
    const Rect own = display->getBounds(display);
    float s = 1;
    // The larger ratio covers both sides: a 400x300 picture on an 800x450 stage gets max(1, 2,
    // 1.5) = 2. An empty picture keeps scale 1, avoiding a division by zero.
    if (own.width > 0 && own.height > 0) s = std::max({1.f, sw / own.width, sh / own.height});
    display->setScale(s);
  }
  if (rule.fill) {
    auto* quad = static_cast<Quad*>(display);
    quad->setSize(sw, sh);
    if (rule.centred) quad->setPivot(sw / 2, sh / 2);
    return {};
  }
  Sprite* p = display->parent();
  // The node's current coordinates stand for an axis no argument sets.
  float x = display->x(), y = display->y();
  auto cut = [](double v) { return static_cast<float>(std::trunc(v)); };
  const bool setX = rule.left || rule.right || rule.centerX, setY = rule.top || rule.bottom || rule.centerY;
  if (rule.left) x = cut(*rule.left);
  else if (rule.right) x = sw - cut(*rule.right);
  else if (rule.centerX) x = sw / 2 + cut(*rule.centerX);
  if (rule.top) y = cut(*rule.top);
  else if (rule.bottom) y = sh - cut(*rule.bottom);
  else if (rule.centerY) y = sh / 2 + cut(*rule.centerY);
  Point local = p ? p->globalToLocal({x, y}) : Point{x, y};
  display->setPosition(setX ? local.x + offset.x : display->x(), setY ? local.y + offset.y : display->y());
  // The offset is left out here. If it were included, the next resize would measure no difference
  // and lose the move.
  return {setX ? local.x : rule.placed.x, setY ? local.y : rule.placed.y};
}

// Keeps one rule per node, whichever call made it, and drops rules of nodes that are gone or
// disposed.
void ToolsRef::remember(AlignRule rule) {
  DisplayObject* node = rule.node.lock().get();
  std::erase_if(_alignRules, [node](const AlignRule& r) {
    auto n = r.node.lock();
    return !n || n.get() == node || n->disposed();
  });
  _alignRules.push_back(std::move(rule));
}

void ToolsRef::onStageResize() {
  // Outer nodes first: a rule of a child converts through its parent's new place.
  auto depth = [](const AlignRule& r) {
    int d = 0;
    auto n = r.node.lock();
    for (DisplayObject* p = n ? n->parent() : nullptr; p; p = p->parent()) ++d;
    return d;
  };
  // Rules of equal depth keep their stored order. A rule whose node is gone counts as depth 0 and
  // is skipped below.
  std::stable_sort(_alignRules.begin(), _alignRules.end(),
                   [&](const AlignRule& a, const AlignRule& b) { return depth(a) < depth(b); });
  for (AlignRule& rule : _alignRules) {
    NodePtr node = rule.node.lock();
    if (!node || node->disposed()) continue;
    // With a rule position of 750 and the node slid to 730, the offset is -20; if the rule then
    // gives 950, the node lands at 930.
    const Point offset{node->x() - rule.placed.x, node->y() - rule.placed.y};
    rule.placed = place(rule, node.get(), offset);
  }
}

void ToolsRef::setZIndex(DisplayObject* display, int i) {
  if (display && display->parent()) display->parent()->setChildIndex(display, i);
}

int ToolsRef::getZIndex(DisplayObject* display) {
  return display && display->parent() ? display->parent()->childIndex(display) : -1;
}

void ToolsRef::setContainerTouchGroup(Sprite* spr) {
  if (!spr) return;
  for (const auto& c : spr->children())
    if (c->isContainer()) static_cast<Sprite*>(c.get())->setTouchGroup(true);
}

void ToolsRef::setContainerIsNullTouch(Sprite* spr) {
  if (!spr) return;
  // Matches a child whose name is set but empty; a child with no name at all stays as it was.
  for (const auto& c : spr->children())
    if (c->name() && c->name()->empty()) c->setTouchable(false);
}

void ToolsRef::setDragEvent(const NodePtr& display, DragFn onDragBack, std::function<void()> onBeginBack,
                            std::function<void()> onMoveBack) {
  if (!display) return;
  DisplayObject* node = display.get();
  _dragEvent[node] = onDragBack;
  // The listener lives on the node, so it captures a raw pointer; a shared one would make the node
  // own itself.
  node->addEventListener(events::kTouch, [node, onDragBack, onBeginBack, onMoveBack](Event& e) {
    const Touch* t = e.getTouch(node);
    if (!t) return;
    switch (t->phase) {
      case TouchPhase::Moved:
        // Moving by the step since the last event keeps the grabbed point under the finger.
        node->setPosition(node->x() + (t->global.x - t->previousGlobal.x),
                          node->y() + (t->global.y - t->previousGlobal.y));
        if (onMoveBack) onMoveBack();
        break;
      case TouchPhase::Began:
        if (onBeginBack) onBeginBack();
        break;
      case TouchPhase::Ended:
        if (onDragBack) onDragBack(node);
        break;
      default:
        break;
    }
  });
}

void ToolsRef::removeDragEvent(DisplayObject* display) {
  if (!display) return;
  // Removes every touch listener of the node, including those added outside setDragEvent.
  display->removeEventListeners(events::kTouch);
  _dragEvent.erase(display);
}

bool ToolsRef::hitObjects(DisplayObject* d1, DisplayObject* d2) {
  if (!d1 || !d2) return false;
  // Each box is measured in its node's own parent, so the two compare directly when both nodes
  // share a parent.
  Rect a = d1->getBounds(d1->parent());
  Rect b = d2->getBounds(d2->parent());
  return a.intersects(b);
}
