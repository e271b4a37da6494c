// The root of the display list: logical size, touch dispatch, per-tick frame work, rendering.
//   Stage stage(1413, 795);
//   stage.handleTouch(0, TouchPhase::Began, {100, 200});
//   stage.advanceFrames(1.0 / 60);   // clips advance, then enter-frame listeners run
//   stage.renderTo(renderer, fbW, fbH);
#pragma once
#include <map>
#include <vector>

#include "engine/display/sprite.h"

namespace engine {

class Stage : public Sprite {
 public:
  Stage(float width, float height);

  float stageWidth() const { return width_; }
  float stageHeight() const { return height_; }
  // Logical size. The resize event goes to every node on the stage, parents before children.
  void setStageSize(float width, float height);
  // Device pixels per logical unit (used to rasterise text and filters sharply).
  float rasterScale() const { return rasterScale_; }
  void setRasterScale(float s) { rasterScale_ = s; dirty(); }
  uint32_t clearColor() const { return clearColor_; }
  void setClearColor(uint32_t rgba) { clearColor_ = rgba; dirty(); }

  // Input in stage coordinates. A touch keeps the node it began on until it ends.
  void handleTouch(int id, TouchPhase phase, Point global);
  void cancelTouches();
  int activeTouches() const { return static_cast<int>(touches_.size()); }
  // Key events go to the stage's own listeners; returns true when a listener prevented the default.
  bool handleKey(bool down, int keyCode);
  // Wheel steps go to the stage's own listeners too.
  void handleWheel(float dx, float dy);

  // One tick of frame work: every node on the stage advances (clips), then enter-frame listeners.
  void advanceFrames(double seconds);

  // Draws the whole tree, then `overlay` (a node off the stage) over it. Stage units are
  // stretched onto (0, 0, fbWidth, fbHeight), or onto `viewport` (device pixels) with black
  // bars round it when it leaves part of the device. Returns what the tree alone cost.
  FrameStats renderTo(Renderer& r, int fbWidth, int fbHeight, DisplayObject* overlay = nullptr);
  FrameStats renderTo(Renderer& r, int fbWidth, int fbHeight, const Rect& viewport,
                      DisplayObject* overlay = nullptr);
  // Into the current target of `frame` logical units (stage units): the tree moved by `offset`.
  // When the frame is larger than the stage, the stage gets its clear colour under it and
  // black bars over whatever the tree draws beyond its edges.
  void renderStage(Renderer& r, Point offset, Point frame);

  // The stage is never hit-tested away: touches on empty space target the stage.
  DisplayObject* hitTest(Point local) override;
  Rect localBounds() const override { return {0, 0, width_, height_}; }

 private:
  struct ActiveTouch {
    Touch touch;
    std::weak_ptr<DisplayObject> target;
  };
  void dispatchTouch(ActiveTouch& t);
  float width_, height_;
  float rasterScale_ = 1;
  uint32_t clearColor_ = 0xFFFFFFFF;
  std::map<int, ActiveTouch> touches_;
  std::vector<NodePtr> frameList_;
};

}  // namespace engine
