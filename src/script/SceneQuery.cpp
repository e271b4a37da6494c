/*
 * Walks the display list to answer name lookups, and picks a touch point by trying real hit tests
 * on it. A lookup checks the root's ancestors once, then descends depth first, so matches come in
 * drawing order and the topmost is simply the last one. The touch search refuses for one of three
 * reasons, tested in order: the node or an ancestor is not touchable, none of its bounds lie on
 * the stage, or no tried point reaches it. No state is kept between calls, and the results are
 * plain, non-owning pointers.
 */
#include "script/SceneQuery.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/display/button.h"
#include "game/ToolsRef.h"
#include "script/ScriptParser.h"

namespace script {

using engine::DisplayObject;

namespace {

// Being odd, it puts the middle cell on the centre: (5 + 0.5) / 11 = 0.5. The outermost points lie
// 0.5 / 11, about 4.5% of the size, inside each edge.
constexpr int kGrid = 11;

bool showsItself(const DisplayObject* n) { return n->shown() && n->alpha() > 0; }

std::string typeName(const DisplayObject* node) {
  if (auto* ref = dynamic_cast<const ToolsRef*>(node)) return ref->className();
  const char* raw = typeid(*node).name();
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, so it must be released with free, not delete.
  std::unique_ptr<char, void (*)(void*)> nice(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && nice ? nice.get() : raw;
  size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

bool isWholeTouchTarget(const DisplayObject* n) {
  if (dynamic_cast<const engine::Button*>(n)) return true;
  auto* s = dynamic_cast<const engine::Sprite*>(n);
  return s && s->touchGroup();
}

// Parents are added before their children, which keeps drawing order. A hidden node ends the
// descent, so its whole subtree is left out. The cast below relies on isContainer being true only
// for a Sprite.
void collect(DisplayObject* n, std::string_view name, std::vector<DisplayObject*>* out) {
  if (!showsItself(n)) return;
  if (n->hasName(name)) out->push_back(n);
  if (!n->isContainer()) return;
  for (const auto& c : static_cast<engine::Sprite*>(n)->children()) collect(c.get(), name, out);
}

}  // namespace

bool isVisible(const DisplayObject* node) {
  if (!node || !node->onStage()) return false;
  for (const DisplayObject* n = node; n; n = n->parent())
    if (!showsItself(n)) return false;
  return true;
}

std::vector<DisplayObject*> findVisible(DisplayObject& root, std::string_view name) {
  std::vector<DisplayObject*> out;
  // collect only looks downward, so a hidden ancestor of the root has to be caught here.
  if (!isVisible(&root)) return out;
  collect(&root, name, &out);
  return out;
}

DisplayObject* topmostVisible(DisplayObject& root, std::string_view name) {
  auto all = findVisible(root, name);
  return all.empty() ? nullptr : all.back();
}

std::string describeNode(const DisplayObject* node) {
  if (!node) return "nothing";
  if (dynamic_cast<const engine::Stage*>(node)) return "the empty stage";
  std::string s = typeName(node);
  if (node->name() && !node->name()->empty()) s += " \"" + *node->name() + "\"";
  for (const DisplayObject* p = node->parent(); p; p = p->parent()) {
    if (auto* ref = dynamic_cast<const ToolsRef*>(p)) {
      s += std::string(" in ") + ref->className();
      break;
    }
  }
  return s;
}

bool touchReaches(const DisplayObject* hit, const DisplayObject* node) {
  if (!hit || !node) return false;
  if (hit == node || node->contains(hit)) return true;
  // Hitting an ancestor counts only if that ancestor takes touches for its contents; a plain
  // container that was hit means the node itself was missed.
  for (const DisplayObject* p = node->parent(); p; p = p->parent())
    if (p == hit) return isWholeTouchTarget(p);
  return false;
}

TouchSpot findTouchSpot(engine::Stage& stage, const DisplayObject& node, std::string_view label) {
  TouchSpot spot;
  std::string who(label);
  for (const DisplayObject* n = &node; n; n = n->parent()) {
    if (!n->touchable()) {
      spot.reason = who + " does not take touches (" + (n == &node ? std::string("it") : describeNode(n)) +
                    " is not touchable)";
      return spot;
    }
  }
  engine::Rect b = node.getBounds(nullptr);
  engine::Rect screen{0, 0, stage.stageWidth(), stage.stageHeight()};
  float l = std::max(b.left(), screen.left()), t = std::max(b.top(), screen.top());
  float r = std::min(b.right(), screen.right()), btm = std::min(b.bottom(), screen.bottom());
  // The stage clips the bounds first: on a stage 1280 wide, a node spanning 1200 to 1400 keeps
  // 1200 to 1280 and gets its centre at 1240. Written as a negation, the test also rejects NaN
  // bounds.
  if (!(r > l && btm > t)) {
    spot.reason = who + " is off the stage or has no size (bounds " + formatNumber(b.x) + " " + formatNumber(b.y) +
                  ", " + formatNumber(b.width) + " x " + formatNumber(b.height) + ")";
    return spot;
  }
  engine::Rect area{l, t, r - l, btm - t};
  engine::Point centre = area.center();
  std::vector<engine::Point> points{centre};
  for (int j = 0; j < kGrid; ++j)
    for (int i = 0; i < kGrid; ++i)
      points.push_back({area.x + area.width * (i + 0.5f) / kGrid, area.y + area.height * (j + 0.5f) / kGrid});
  auto dist = [&](engine::Point p) {
    float dx = p.x - centre.x, dy = p.y - centre.y;
    return dx * dx + dy * dy;
  };
  // Sorting starts after the first entry so that the centre stays at index 0, which centreHit
  // depends on. Equally distant points keep their order, upper rows first, then left to right.
  std::stable_sort(points.begin() + 1, points.end(),
                   [&](engine::Point a, engine::Point c) { return dist(a) < dist(c); });
  DisplayObject* centreHit = nullptr;
  for (size_t k = 0; k < points.size(); ++k) {
    DisplayObject* hit = stage.hitTest(points[k]);
    if (k == 0) centreHit = hit;
    if (touchReaches(hit, &node)) {
      spot.found = true;
      spot.point = points[k];
      return spot;
    }
  }
  // The node named is the one hit at the centre; other points may have hit different ones.
  spot.reason = who + " is covered by " + describeNode(centreHit) + " at every point";
  return spot;
}

}  // namespace script
