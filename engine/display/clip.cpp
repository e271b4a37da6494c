/*
 * Plays a timeline frame by frame within a segment. Gotos go through jump(), which picks the
 * segment and shows the frame; advanceFrame() turns elapsed time into whole steps, and step()
 * shows the next frame or handles the segment's end.
 */
#include "engine/display/clip.h"

#include <cmath>

#include "engine/core/log.h"

namespace engine {

Clip::Clip(std::shared_ptr<ClipTimeline> timeline, float fps, bool loop)
    : timeline_(std::move(timeline)), fps_(fps > 0 ? fps : 60), loop_(loop) {
  gotoAndPlay(0);
}

int Clip::totalFrames() const { return timeline_ ? std::max(1, timeline_->frameCount()) : 1; }

int Clip::labelFrame(std::string_view label) const {
  if (!timeline_) return -1;
  for (const auto& l : timeline_->labels())
    if (l.name == label) return l.frame;
  return -1;
}

bool Clip::hasLabel(std::string_view label) const { return labelFrame(label) >= 0; }

void Clip::setSegmentFor(int frame) {
  // The segment of the last label at or before `frame`.
  segStart_ = 0;
  segEnd_ = totalFrames() - 1;
  label_.clear();
  if (!timeline_) return;
  const auto& labels = timeline_->labels();
  for (size_t i = 0; i < labels.size(); ++i) {
    if (labels[i].frame > frame) break;
    label_ = labels[i].name;
    segStart_ = labels[i].frame;
    segEnd_ = totalFrames() - 1;
    // Labels sharing a frame are skipped when looking for the end: with labels at 0, 10, 10 and
    // 20, frame 12 gets the segment 10 to 19.
    for (size_t j = i + 1; j < labels.size(); ++j)
      if (labels[j].frame > labels[i].frame) {
        segEnd_ = labels[j].frame - 1;
        break;
      }
  }
}

void Clip::jump(int frame, bool play, bool ownSegment) {
  // Lets step() notice that a handler has moved the clip, even to the same frame.
  ++jumps_;
  setSegmentFor(frame);
  if (ownSegment) {
    // Playing from a frame runs to the clip's last frame and loops back to that frame.
    segStart_ = frame;
    segEnd_ = totalFrames() - 1;
  }
  playing_ = play;
  accum_ = 0;
  show(frame);
}

int Clip::findLabel(std::string_view label) const {
  int f = labelFrame(label);
  if (f < 0) logLine("clip has no label \"", label, "\"");
  return f;
}

void Clip::gotoAndPlay(std::string_view label) {
  if (int f = findLabel(label); f >= 0) jump(f, true, false);
}

void Clip::gotoAndPlay(int frame) { jump(std::clamp(frame, 0, totalFrames() - 1), true, true); }

void Clip::gotoAndStop(std::string_view label) {
  if (int f = findLabel(label); f >= 0) jump(f, false, false);
}

void Clip::gotoAndStop(int frame) { jump(std::clamp(frame, 0, totalFrames() - 1), false, false); }

void Clip::show(int frame) {
  // Showing the current frame again neither applies the timeline nor fires its events.
  if (frame == frame_) return;
  frame_ = frame;
  if (timeline_) timeline_->apply(*this, frame);
  dirty();
  if (timeline_)
    if (const auto* names = timeline_->frameEvents(frame))
      for (const auto& n : std::vector<std::string>(*names)) dispatchEventWith(n);
}

void Clip::step() {
  if (!playing_) return;
  // The end is handled one step after the last frame appears, so that frame stays up for a full
  // step.
  if (frame_ >= segEnd_) {
    uint64_t before = jumps_;
    NodePtr keep = weak_from_this().lock();  // an end handler may drop the last reference
    if (onEnd_) {
      auto cb = onEnd_;  // the handler may replace itself
      cb();
    }
    // A handler that jumped or disposed the clip has the last word; going on would overwrite its
    // choice.
    if (jumps_ != before || disposed()) return;
    dispatchEventWith(events::kComplete);
    if (jumps_ != before || disposed()) return;
    if (loop_) show(segStart_);
    else playing_ = false;
    return;
  }
  show(frame_ + 1);
}

void Clip::advanceFrame(double seconds) {
  if (!playing_) {
    accum_ = 0;
    return;
  }
  accum_ += seconds * fps_;
  // At 30 fps a 1/60 s tick adds 0.5, so every second tick makes a step. The slack keeps a sum
  // just under a whole number from losing its step.
  int steps = static_cast<int>(std::floor(accum_ + 1e-6));
  // The slack can round up, which would leave a tiny negative remainder.
  accum_ = std::max(0.0, accum_ - steps);
  // Checks playing_ each time, since a handler may stop the clip midway.
  for (int i = 0; i < steps && playing_; ++i) step();
}

}  // namespace engine
