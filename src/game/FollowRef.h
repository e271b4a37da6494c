// A node that keeps a fixed offset to another node, one step per onFrame(): the base of the
// speech bubble and the name tag. A level drives it through its per-frame list; on its own,
// runOnEnterFrame() lets the stage's frames drive it while it is on the stage.
//   tag->setPosition(100, 40);
//   tag->followDisplayObject(hero);    // offset = (100 - hero x, 40 - hero y)
//   tag->followTopOf(hero, 0, -10);    // or: sit on top of hero's bounds, then follow
#pragma once
#include <memory>
#include <string_view>

#include "engine/core/math.h"
#include "game/ToolsRef.h"

class FollowRef : public ToolsRef {
 public:
  const char* className() const override { return "FollowRef"; }

  // Follows `node` keeping the current difference of positions; null stops following.
  void followDisplayObject(const NodePtr& node);
  // Follows the top-centre of the followed node's bounds, moved by the offsets.
  void followBox(float x = 0, float y = 0);
  // Places this node at the top-centre of `node`'s bounds (in its parent) plus the offsets
  // and follows it with that offset.
  void followTopOf(const NodePtr& node, float x = 0, float y = 0);
  // One step of following.
  virtual void onFrame();
  // Calls onFrame on every stage frame while on the stage (for use outside a level).
  void runOnEnterFrame();

  // Weak, so that a follower never keeps a removed character alive.
  std::weak_ptr<engine::DisplayObject> followRole;

 protected:
  // The top-centre of a node's bounds in its parent.
  static engine::Point topCentre(const engine::DisplayObject& node);
  // A nine-slice picture by name, or a plain quad of that colour (with a log line) when no
  // loaded bundle has it.
  static NodePtr createBox(std::string_view name, uint32_t fallbackColor, const char* owner);
  static void setBoxSize(engine::DisplayObject* box, float w, float h);

  engine::Point _followPoint;
  engine::Point _followBoxPoint;
  bool _followBox = false;
  int _enterFrameId = 0;
};
