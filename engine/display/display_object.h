// Base node of the display list: transform, alpha, visibility, touchability, instance name,
// bounds, coordinate conversion, events, and rendering hooks.
// Nodes are reference counted (NodePtr); a parent holds its children, a child knows its parent.
//   auto img = std::make_shared<Image>(region);
//   img->setPosition(10, 20); sprite->addChild(img);
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/math.h"
#include "engine/display/event.h"
#include "engine/render/renderer.h"

namespace engine {

class Sprite;
class Stage;
class DisplayObject;
using NodePtr = std::shared_ptr<DisplayObject>;

// Draw state handed down the tree while rendering.
struct RenderState {
  Renderer* renderer = nullptr;
  Matrix matrix;          // node space -> stage (or target) space
  float alpha = 1;
  float offsetR = 0, offsetG = 0, offsetB = 0;  // accumulated colour offset (brightness)
  BlendMode blend = BlendMode::Normal;
  float rasterScale = 1;  // device pixels per logical unit
};

// A blur applied to a node's rendered subtree; radii in logical units.
struct BlurFilter {
  float blurX = 0, blurY = 0;
  bool operator==(const BlurFilter&) const = default;
};

class DisplayObject : public EventDispatcher, public std::enable_shared_from_this<DisplayObject> {
 public:
  DisplayObject();
  ~DisplayObject() override;
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;

  // Transform.
  float x() const { return x_; }
  float y() const { return y_; }
  void setX(float v);
  void setY(float v);
  void setPosition(float x, float y);
  float scaleX() const { return scaleX_; }
  float scaleY() const { return scaleY_; }
  void setScaleX(float v);
  void setScaleY(float v);
  float scale() const { return scaleX_; }
  void setScale(float v);  // both axes
  float rotation() const { return rotation_; }  // radians
  void setRotation(float radians);                // normalised to [-pi, pi]
  float skewX() const { return skewX_; }
  float skewY() const { return skewY_; }
  void setSkewX(float radians);
  void setSkewY(float radians);
  float pivotX() const { return pivotX_; }
  float pivotY() const { return pivotY_; }
  void setPivotX(float v);
  void setPivotY(float v);
  void setPivot(float x, float y);
  // Moves the pivot to the centre of the node's own bounds (keeps its on-screen place).
  void alignPivotToCenter();

  float alpha() const { return alpha_; }
  void setAlpha(float v);  // clamped to [0, 1]
  bool visible() const { return visible_; }
  void setVisible(bool v);
  // Set by a clip's timeline for pooled children absent from the current frame; kept apart
  // from visible() so that a script's show/hide survives the timeline.
  bool timelineHidden() const { return timelineHidden_; }
  void setTimelineHidden(bool v) { if (timelineHidden_ != v) { timelineHidden_ = v; dirty(); } }
  bool shown() const { return visible_ && !timelineHidden_; }
  bool touchable() const { return touchable_; }
  void setTouchable(bool v) { touchable_ = v; }
  BlendMode blendMode() const { return blend_; }
  void setBlendMode(BlendMode m);
  // Colour offset added to every pixel of the subtree (scaled by its alpha); brightness = equal parts.
  void setColorOffset(float r, float g, float b);
  void setBrightness(float v) { setColorOffset(v, v, v); }
  float brightness() const { return offsetR_; }
  const std::optional<BlurFilter>& filter() const { return filter_; }
  void setFilter(std::optional<BlurFilter> f);

  // Instance name: absent and empty are different.
  const std::optional<std::string>& name() const { return name_; }
  void setName(std::optional<std::string> n) { name_ = std::move(n); }
  bool hasName(std::string_view n) const { return name_ && *name_ == n; }

  // Tree.
  Sprite* parent() const { return parent_; }
  DisplayObject* root() const;           // topmost ancestor
  Stage* stage() const;                  // null when not on a stage
  bool onStage() const { return stage() != nullptr; }
  void removeFromParent(bool dispose = false);
  // True when `node` is this node or a descendant.
  virtual bool contains(const DisplayObject* node) const { return node == this; }
  NodePtr self() { return shared_from_this(); }

  // Local transform (parent space <- local space).
  Matrix transformationMatrix() const;
  Matrix transformationMatrixTo(const DisplayObject* target) const;  // null target: stage/root space
  Point localToGlobal(Point p) const;
  Point globalToLocal(Point p) const;

  // Bounds of the node in `target`'s coordinates (null: root space); the node's own frame.
  Rect getBounds(const DisplayObject* target) const { return boundsIn(transformationMatrixTo(target)); }
  virtual Rect localBounds() const { return {}; }  // in own coordinates (before transform)
  // Bounds under `toTarget` (this node's space -> target space).
  virtual Rect boundsIn(const Matrix& toTarget) const { return toTarget.applyRect(localBounds()); }
  float width() const;   // bounds in parent space
  float height() const;
  void setWidth(float w);   // scales so that the bounds in the parent have that width
  void setHeight(float h);

  // Topmost node under `local` (this node's coordinates), honouring visible and touchable.
  virtual DisplayObject* hitTest(Point local);

  // Disposing drops children, listeners and GPU resources; late callbacks check disposed().
  virtual void dispose();
  bool disposed() const { return disposed_; }

  // Rendering. `state` is the parent's state; the node composes its own transform.
  void renderSubtree(const RenderState& parentState);
  virtual void render(const RenderState& state) {}
  // Called once per tick for nodes on the stage, before enter-frame listeners (clips advance here).
  virtual void advanceFrame(double seconds) {}
  virtual bool isContainer() const { return false; }

  // Bumped by every visible change anywhere; the app redraws only when it moved.
  static uint64_t changeCount() { return changeCounter_; }
  static void markChanged() { ++changeCounter_; }

  // Dispatch: bubbling events visit this node, then each ancestor.
  void dispatchEvent(Event& e);
  void dispatchEventWith(std::string_view type, bool bubbles = false);

 protected:
  friend class Sprite;
  friend class Stage;
  void setParent(Sprite* p) { parent_ = p; }
  void dirty() { ++changeCounter_; }

 private:
  float x_ = 0, y_ = 0, scaleX_ = 1, scaleY_ = 1, rotation_ = 0, skewX_ = 0, skewY_ = 0;
  float pivotX_ = 0, pivotY_ = 0, alpha_ = 1;
  float offsetR_ = 0, offsetG_ = 0, offsetB_ = 0;
  bool visible_ = true, touchable_ = true, disposed_ = false, timelineHidden_ = false;
  BlendMode blend_ = BlendMode::Auto;
  std::optional<BlurFilter> filter_;
  std::optional<std::string> name_;
  Sprite* parent_ = nullptr;
  static inline uint64_t changeCounter_ = 1;
};

}  // namespace engine
