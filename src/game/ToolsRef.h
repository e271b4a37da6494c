// Base of every node the game builds: set-up when placed on the stage (onInit), clean-up
// when taken off, delayed calls and tweens on the shared clock, stage placement, depth,
// drag and a rectangle hit test. A node is used once: placed again it stays empty.
#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/display/sprite.h"
#include "game/ClassInfo.h"

using DataList = std::vector<std::any>;
// Property name -> target value, in the order given ("x", "y", "alpha", "scale", "rotation").
using TweenObj = std::vector<std::pair<std::string, double>>;
using NodePtr = engine::NodePtr;

class ToolsRef : public engine::Sprite {
 public:
  ToolsRef();
  ~ToolsRef() override;
  virtual const char* className() const { return "ToolsRef"; }

  // Hooks for subclasses.
  virtual void onInit() {}
  virtual void onData(const DataList& data) {}
  virtual void onClosed() {}
  virtual void onStageAdded();
  virtual void onRemove();

  // Delayed calls on the animation clock; ids stay listed until removeAllTimeout.
  uint32_t setTimeout(double time, std::function<void()> func);
  void removeAllTimeout();

  // Tweens of node properties. run == false returns the tween unstarted ("no run animate").
  std::shared_ptr<engine::Tween> animate(const NodePtr& displayObject, double time, const TweenObj& tweenObj,
                                         const std::string& transition = "linear", bool run = true);
  void animates(const std::vector<NodePtr>& display, double time, const TweenObj& tweenObj,
                const std::string& transition = "linear");
  // Walking wobble: rotation to -0.15 and back, `loop` runs in all.
  std::shared_ptr<engine::Tween> setRunAction(const NodePtr& display, double time = 0.2, int loop = 10);

  // Placement on the logical stage; absent arguments are std::nullopt.
  void align(engine::DisplayObject* display, std::optional<double> left = std::nullopt,
             std::optional<double> right = std::nullopt, std::optional<double> top = std::nullopt,
             std::optional<double> bottom = std::nullopt, std::optional<double> centerX = 0.0,
             std::optional<double> centerY = 0.0);
  void setZIndex(engine::DisplayObject* display, int i);
  int getZIndex(engine::DisplayObject* display);
  void setContainerTouchGroup(engine::Sprite* spr);
  void setContainerIsNullTouch(engine::Sprite* spr);

  using DragFn = std::function<void(engine::DisplayObject*)>;
  void setDragEvent(const NodePtr& display, DragFn onDragBack = {}, std::function<void()> onBeginBack = {},
                    std::function<void()> onMoveBack = {});
  void removeDragEvent(engine::DisplayObject* display);
  static bool hitObjects(engine::DisplayObject* display1, engine::DisplayObject* display2);

  std::vector<uint32_t> _timeout;
  std::map<engine::DisplayObject*, DragFn> _dragEvent;

 protected:
  bool _initDone = false;

 private:
  int addedListener_ = 0;
};

using ToolsRefPtr = std::shared_ptr<ToolsRef>;
