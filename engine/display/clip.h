// Frame-based animation: a sprite whose pooled children are arranged per frame by a timeline.
// Frames count from 0. Labels divide the timeline into segments: a label's segment runs from
// its frame to the frame before the next label (or the last frame).
//   clip->gotoAndPlay("walk"); clip->setOnEnd([] { ... });   // end of segment
//   clip->gotoAndStop(0);
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/sprite.h"

namespace engine {

class Clip;

struct ClipLabel {
  std::string name;
  int frame = 0;
};

// What a clip plays: provided by the symbol runtime (or a test double).
class ClipTimeline {
 public:
  virtual ~ClipTimeline() = default;
  virtual int frameCount() const = 0;
  // Sorted by frame.
  virtual const std::vector<ClipLabel>& labels() const = 0;
  // Arranges the clip's pooled children for `frame` (0-based).
  virtual void apply(Clip& clip, int frame) = 0;
  // Names of the events that fire when `frame` is shown (may be empty).
  virtual const std::vector<std::string>* frameEvents(int frame) const { return nullptr; }
};

class Clip : public Sprite {
 public:
  // Shows frame 0 and plays the whole clip; fps is the clip's frame rate (ticks per second).
  explicit Clip(std::shared_ptr<ClipTimeline> timeline, float fps = 60, bool loop = true);

  void gotoAndPlay(std::string_view label);
  void gotoAndPlay(int frame);  // plays from frame to the last frame
  void gotoAndStop(std::string_view label);
  void gotoAndStop(int frame);
  void play() { playing_ = true; }
  void stop() { playing_ = false; }
  bool isPlaying() const { return playing_; }

  bool loop() const { return loop_; }
  void setLoop(bool v) { loop_ = v; }
  // Called each time the segment being played reaches its end; each assignment replaces the last.
  void setOnEnd(std::function<void()> cb) { onEnd_ = std::move(cb); }

  int currentFrame() const { return frame_; }
  const std::string& currentLabel() const { return label_; }
  int totalFrames() const;
  bool hasLabel(std::string_view label) const;
  int labelFrame(std::string_view label) const;  // -1 when absent
  float fps() const { return fps_; }
  ClipTimeline* timeline() const { return timeline_.get(); }

  // Advances by elapsed time at the clip's frame rate; called only while on the stage.
  void advanceFrame(double seconds) override;
  // One frame step (what a tick at the clip's rate does).
  void step();

 private:
  void show(int frame);
  void setSegmentFor(int frame);
  void jump(int frame, bool play, bool ownSegment);
  int findLabel(std::string_view label) const;  // -1 (and a log line) when absent
  std::shared_ptr<ClipTimeline> timeline_;
  float fps_;
  bool loop_;
  bool playing_ = true;
  int frame_ = -1;
  int segStart_ = 0, segEnd_ = 0;
  std::string label_;
  std::function<void()> onEnd_;
  double accum_ = 0;
  uint64_t jumps_ = 0;  // bumped by every goto, so end handlers can redirect the clip
};

}  // namespace engine
