// Container node: an ordered child list, bottom child first.
//   auto s = std::make_shared<Sprite>(); s->addChild(child); s->childByName("btn");
#pragma once
#include <vector>

#include "engine/display/display_object.h"

namespace engine {

class Sprite : public DisplayObject {
 public:
  Sprite();
  ~Sprite() override;

  int numChildren() const { return static_cast<int>(children_.size()); }
  const std::vector<NodePtr>& children() const { return children_; }
  DisplayObject* childAt(int index) const;
  NodePtr childPtrAt(int index) const;
  // First child with that instance name (direct children only).
  DisplayObject* childByName(std::string_view name) const;
  template <class T>
  T* childByName(std::string_view name) const { return dynamic_cast<T*>(childByName(name)); }
  int childIndex(const DisplayObject* child) const;  // -1 when not a child

  // Adding a node that has another parent moves it; adding an existing child moves it to the top.
  DisplayObject* addChild(NodePtr child);
  DisplayObject* addChildAt(NodePtr child, int index);
  void removeChild(DisplayObject* child, bool dispose = false);
  void removeChildAt(int index, bool dispose = false);
  void removeChildren(bool dispose = false);
  void setChildIndex(DisplayObject* child, int index);
  void swapChildren(DisplayObject* a, DisplayObject* b);
  // Stable sort of the children (e.g. by y for depth).
  void sortChildren(const std::function<bool(const DisplayObject*, const DisplayObject*)>& less);

  // Whole touch target: touches on any part are reported as touches of this container.
  bool touchGroup() const { return touchGroup_; }
  void setTouchGroup(bool v) { touchGroup_ = v; }

  bool contains(const DisplayObject* node) const override;
  Rect boundsIn(const Matrix& toTarget) const override;
  Rect localBounds() const override { return boundsIn(Matrix{}); }
  DisplayObject* hitTest(Point local) override;
  void render(const RenderState& state) override;
  void dispose() override;
  bool isContainer() const override { return true; }

 private:
  void broadcast(std::string_view type, DisplayObject* node);
  std::vector<NodePtr> children_;
  bool touchGroup_ = false;
};

// Sends an event to `node` and every descendant (not bubbling), e.g. added/removed from stage.
void broadcastEvent(DisplayObject* node, std::string_view type);

}  // namespace engine
