/*
 * Moves a node along with another one, using either a fixed difference of positions or the
 * top-centre of the target's bounds. Positions are copied without conversion, so both nodes should
 * share a parent's coordinate space.
 */
#include "game/FollowRef.h"

#include "engine/display/image.h"
#include "game/Game.h"
#include "log.h"

using namespace engine;

void FollowRef::followDisplayObject(const NodePtr& node) {
  followRole = node;
  // With this node at (100, 40) and the target at (30, 10), the stored offset is (70, 30).
  if (node) _followPoint = {x() - node->x(), y() - node->y()};
}

void FollowRef::followBox(float x, float y) {
  _followBox = true;
  _followBoxPoint = {x, y};
}

void FollowRef::followTopOf(const NodePtr& node, float x, float y) {
  if (!node) {
    followDisplayObject(nullptr);
    return;
  }
  Point top = topCentre(*node);
  // The position must be set first, since followDisplayObject() measures its offset from it.
  setPosition(top.x + x, top.y + y);
  followDisplayObject(node);
}

void FollowRef::onFrame() {
  NodePtr role = followRole.lock();
  if (!role) return;
  // Once followBox() has been called, this mode stays on and _followPoint is ignored.
  if (_followBox) {
    Point top = topCentre(*role);
    setPosition(top.x + _followBoxPoint.x, top.y + _followBoxPoint.y);
  } else {
    setPosition(role->x() + _followPoint.x, role->y() + _followPoint.y);
  }
}

void FollowRef::runOnEnterFrame() {
  // Guards against a second listener, which would step twice per frame.
  if (_enterFrameId) return;
  _enterFrameId = addEventListener(events::kEnterFrame, [this](Event&) { onFrame(); });
}

Point FollowRef::topCentre(const DisplayObject& node) {
  Rect b = node.getBounds(node.parent());
  return {b.x + b.width / 2, b.y};
}

NodePtr FollowRef::createBox(std::string_view name, uint32_t fallbackColor, const char* owner) {
  std::shared_ptr<NineSlice> s9 = Game::assets ? Game::assets->createNineSlice(name) : nullptr;
  if (s9) return s9;
  log(owner, "no picture", std::string(name), "- a plain box instead");
  return std::make_shared<Quad>(100, 32, fallbackColor);
}

void FollowRef::setBoxSize(DisplayObject* box, float w, float h) {
  if (auto* s9 = dynamic_cast<NineSlice*>(box)) s9->setSize(w, h);
  else if (auto* q = dynamic_cast<Quad*>(box)) q->setSize(w, h);
}
