// Clip playback from a bundle's clip record: ClipPlan is the record prepared once (per frame the
// ordered list of pooled instances with their looks), SymbolTimeline drives one Clip's pool.
//   auto plan = ClipPlan::build(clipData, bundle, "mc_walk");
//   auto tl = std::make_shared<SymbolTimeline>(plan, bundle.shared_from_this());
//   auto clip = std::make_shared<Clip>(tl, bundle.fps(), plan->loop);
//   tl->attach(*clip, std::move(pooledNodes));   // one node (or null) per plan->slots entry
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/clip.h"
#include "engine/symbols/node_builder.h"

namespace engine {

class Bundle;

struct ClipPlan {
  struct Slot {
    SymbolKind kind = SymbolKind::Image;
    const std::string* symbol = nullptr;  // into the bundle's data
  };
  struct Entry {
    uint32_t slot = 0;
    PlacementLook look;
  };

  std::vector<Slot> slots;          // every pooled instance, pool entries in order
  std::vector<Entry> entries;       // all keyframes' display lists, one after the other
  std::vector<uint32_t> keyStart;   // keyframe k: entries [keyStart[k], keyStart[k + 1])
  std::vector<uint32_t> frames;     // frame -> keyframe
  std::vector<ClipLabel> labels;    // sorted by frame, all inside the timeline
  const std::map<int, std::vector<std::string>>* events = nullptr;
  bool loop = true;

  int keyframeCount() const { return static_cast<int>(keyStart.size()) - 1; }

  // Checks the record as it goes: entries naming no pooled instance, duplicates in a frame,
  // frames pointing at no keyframe and labels outside the timeline are dropped with a log line.
  // The plan points into `data`, which must outlive it (the bundle owns both).
  static std::shared_ptr<const ClipPlan> build(const ClipData& data, const Bundle& bundle,
                                               std::string_view name);
};

class SymbolTimeline : public ClipTimeline {
 public:
  // keepAlive: whatever owns the data the plan points into (the bundle).
  SymbolTimeline(std::shared_ptr<const ClipPlan> plan, std::shared_ptr<const void> keepAlive);

  // Adds the pool (one node or null per plan slot) to the clip, all timeline-hidden, then
  // shows the clip's current frame.
  void attach(Clip& clip, std::vector<NodePtr> pool);

  int frameCount() const override { return static_cast<int>(plan_->frames.size()); }
  const std::vector<ClipLabel>& labels() const override { return plan_->labels; }
  void apply(Clip& clip, int frame) override;
  const std::vector<std::string>* frameEvents(int frame) const override;

  const ClipPlan& plan() const { return *plan_; }
  const std::vector<NodePtr>& pool() const { return pool_; }

 private:
  static constexpr uint32_t kNothing = UINT32_MAX;
  std::shared_ptr<const ClipPlan> plan_;
  std::shared_ptr<const void> keepAlive_;
  std::vector<NodePtr> pool_;
  std::vector<char> shownNow_;                 // scratch of apply, one per slot
  std::vector<const std::string*> lastText_;   // text the timeline last gave each text field
  uint32_t appliedKey_ = kNothing;
};

}  // namespace engine
