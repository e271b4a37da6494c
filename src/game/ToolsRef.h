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
#include "engine/display/image.h"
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

  // Placement on the logical stage; absent arguments are std::nullopt. The rule is kept for
  // `display` (a later align of it replaces it) and applied again when the stage is resized;
  // moves made after it (a nudge, a slide) are kept as offsets from where the rule puts it.
  void align(engine::DisplayObject* display, std::optional<double> left = std::nullopt,
             std::optional<double> right = std::nullopt, std::optional<double> top = std::nullopt,
             std::optional<double> bottom = std::nullopt, std::optional<double> centerX = 0.0,
             std::optional<double> centerY = 0.0);
  // Sizes `quad` to the whole stage now and after every resize; `centred` keeps its pivot at
  // its centre (for a quad on a node whose origin is the stage centre).
  void fillStage(engine::Quad* quad, bool centred = false);
  // Centres a backdrop on the stage (its pivot at its centre) and scales it up, never down,
  // just enough to cover the stage, now and after every resize.
  void coverStage(engine::DisplayObject* display);

  // Runs on every ToolsRef on the stage, parents first, when the stage changes size. The base
  // applies the align and fillStage rules again; screens with layout of their own override
  // it, call the base first, then place the rest.
  virtual void onStageResize();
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
  struct AlignRule {
    std::weak_ptr<engine::DisplayObject> node;
    std::optional<double> left, right, top, bottom, centerX, centerY;
    bool fill = false, centred = false;  // a fillStage rule
    bool cover = false;                  // a coverStage rule
    engine::Point placed;                // the local position the rule gave last
  };
  // Places the node by the rule (offset: local moves to keep); returns the rule's own position.
  static engine::Point place(AlignRule& rule, engine::DisplayObject* node, engine::Point offset);
  void remember(AlignRule rule);
  int addedListener_ = 0;
  std::vector<AlignRule> _alignRules;
};

using ToolsRefPtr = std::shared_ptr<ToolsRef>;
