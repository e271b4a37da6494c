/*
 * Turns a clip record into a checked, flattened plan once, then plays it by showing, hiding and
 * restyling a fixed set of nodes rather than creating nodes per frame. ClipPlan::build resolves
 * symbol names and instance numbers to slot numbers; attach stores one node or null per slot, and
 * apply finds a frame's nodes by the same numbers. The plan stays constant during playback, so the
 * changing state sits in SymbolTimeline: the nodes, the keyframe last applied and the text last
 * set. Until attach has run, apply does nothing.
 */
#include "engine/symbols/symbol_timeline.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/symbols/bundle.h"

namespace engine {

std::shared_ptr<const ClipPlan> ClipPlan::build(const ClipData& data, const Bundle& bundle,
                                                std::string_view name) {
  auto plan = std::make_shared<ClipPlan>();
  auto note = [&](const auto&... parts) {
    logLine("bundle ", bundle.name(), ": clip '", name, "': ", parts...);
  };

  // Pool: every instance gets a slot; a pool entry's instances are consecutive.
  struct Range {
    uint32_t first = 0;
    int count = 0;
    Point picture;
  };
  // Maps a symbol to its run of slots. With pool entries A (2 instances) and B (3), A starts at 0
  // and B at 2, so B's instance 1 is slot 2 + 1 = 3. The keys view strings inside `data`.
  std::map<std::string_view, Range> ranges;
  for (const auto& p : data.pool) {
    // Skipped before the name is recorded, so an empty entry does not block a later one of the
    // same name.
    if (p.count <= 0) continue;
    if (ranges.count(p.symbol)) {
      note("pool names '", p.symbol, "' twice, the second is ignored");
      continue;
    }
    int room = kMaxPoolInstances - static_cast<int>(plan->slots.size());
    int count = std::min(p.count, room);
    if (count < p.count)
      note("more than ", kMaxPoolInstances, " pooled instances, ", p.count - count, " of '",
           p.symbol, "' left out");
    // Once the pool is full, count is 0 here and the symbol gets no range, so keyframe entries
    // showing it are dropped further down.
    if (count <= 0) continue;
    Range r{static_cast<uint32_t>(plan->slots.size()), count, {}};
    if (p.kind == SymbolKind::NineSlice || p.kind == SymbolKind::ShapeImage) {
      TextureRegion region;
      if (bundle.region(p.symbol, &region)) r.picture = {region.width(), region.height()};
    }
    ranges[p.symbol] = r;
    for (int i = 0; i < count; ++i) plan->slots.push_back({p.kind, &p.symbol});
  }

  // Keyframes: the display lists, bottom first, each instance at most once.
  std::vector<char> used(plan->slots.size(), 0);
  for (size_t k = 0; k < data.keyframes.size(); ++k) {
    uint32_t begin = static_cast<uint32_t>(plan->entries.size());
    plan->keyStart.push_back(begin);
    for (const auto& fc : data.keyframes[k]) {
      auto it = ranges.find(fc.placement.symbol);
      if (it == ranges.end() || fc.instance < 0 || fc.instance >= it->second.count) {
        note("keyframe ", k, " shows '", fc.placement.symbol, "' instance ", fc.instance,
             ", which is not pooled; dropped");
        continue;
      }
      uint32_t slot = it->second.first + static_cast<uint32_t>(fc.instance);
      if (used[slot]) {
        note("keyframe ", k, " shows '", fc.placement.symbol, "' instance ", fc.instance,
             " twice; the second is dropped");
        continue;
      }
      used[slot] = 1;
      bool badBlend = false;
      // The kind comes from the pool entry, not from the placement, so all looks of one slot share
      // a kind.
      plan->entries.push_back(
          {slot, makeLook(fc.placement, plan->slots[slot].kind, it->second.picture, &badBlend)});
      if (badBlend)
        note("keyframe ", k, ": unknown blend mode '", fc.placement.blend, "' ignored");
    }
    // Clears just the marks this keyframe set, so the next one can show the same instances again
    // without refilling the whole vector.
    for (size_t e = begin; e < plan->entries.size(); ++e) used[plan->entries[e].slot] = 0;
  }
  // One more, empty keyframe for frames that point at nothing.
  const uint32_t empty = static_cast<uint32_t>(plan->keyStart.size());
  // The first push closes the last real keyframe and starts the empty one; the second ends it. Two
  // keyframes of 3 and 1 entries give keyStart {0, 3, 4, 4}: `empty` is 2, its range [4, 4) holds
  // nothing, and keyframeCount() is 3.
  plan->keyStart.push_back(static_cast<uint32_t>(plan->entries.size()));
  plan->keyStart.push_back(static_cast<uint32_t>(plan->entries.size()));

  int frames = data.frameCount();
  if (frames > kMaxClipFrames) {
    note("more than ", kMaxClipFrames, " frames, the rest is left out");
    frames = kMaxClipFrames;
  }
  plan->frames.reserve(static_cast<size_t>(frames));
  bool reported = false;
  for (int f = 0; f < frames; ++f) {
    uint32_t key = data.timeline[f];
    if (key >= data.keyframes.size()) {
      if (!reported) note("frame ", f, " has no display list, shown empty");
      reported = true;
      key = empty;
    }
    plan->frames.push_back(key);
  }

  // Checked against the capped frame count, so labels in a cut-off tail go too.
  for (const auto& l : data.labels) {
    if (l.frame < 0 || l.frame >= frames) {
      note("label '", l.name, "' at frame ", l.frame, " is outside the timeline, ignored");
      continue;
    }
    plan->labels.push_back({l.name, l.frame});
  }
  // Stable, so labels on the same frame keep their order from the record.
  std::stable_sort(plan->labels.begin(), plan->labels.end(),
                   [](const ClipLabel& a, const ClipLabel& b) { return a.frame < b.frame; });
  plan->events = &data.frameEvents;
  plan->loop = data.loop;
  return plan;
}

SymbolTimeline::SymbolTimeline(std::shared_ptr<const ClipPlan> plan,
                               std::shared_ptr<const void> keepAlive)
    : plan_(std::move(plan)), keepAlive_(std::move(keepAlive)) {}

void SymbolTimeline::attach(Clip& clip, std::vector<NodePtr> pool) {
  // A short pool is padded with null and a long one cut, so pool_, shownNow_ and lastText_ can all
  // be indexed by plan slot.
  pool.resize(plan_->slots.size());
  pool_ = std::move(pool);
  shownNow_.assign(pool_.size(), 0);
  lastText_.assign(pool_.size(), nullptr);
  for (auto& n : pool_) {
    if (!n) continue;
    n->setTimelineHidden(true);
    clip.addChild(n);
  }
  // Without this reset, apply would return early when the current frame maps to the keyframe
  // applied before, leaving the new nodes hidden. The nodes are added first because apply gives
  // places only to children of the clip.
  appliedKey_ = kNothing;
  apply(clip, clip.currentFrame());
}

void SymbolTimeline::apply(Clip& clip, int frame) {
  const ClipPlan& p = *plan_;
  // A frame out of range falls to the last keyframe, the empty one that build appended, which
  // hides the whole pool.
  uint32_t key = frame >= 0 && frame < frameCount() ? p.frames[static_cast<size_t>(frame)]
                                                    : static_cast<uint32_t>(p.keyframeCount() - 1);
  // Frames sharing a display list look the same: nothing to do.
  if (key == appliedKey_ || pool_.empty()) return;
  appliedKey_ = key;

  // Shown instances take the bottom places in frame order, so a name lookup on the clip
  // meets a shown instance before a hidden one that kept the same name.
  int place = 0;
  for (uint32_t e = p.keyStart[key]; e < p.keyStart[key + 1]; ++e) {
    const ClipPlan::Entry& entry = p.entries[e];
    DisplayObject* n = pool_[entry.slot].get();
    if (!n) continue;
    shownNow_[entry.slot] = 1;
    n->setTimelineHidden(false);
    applyLook(*n, entry.look);
    if (entry.look.kind == SymbolKind::Text) {
      // Text the frame does not change stays as a script may have set it.
      const std::string& text = entry.look.source->text.text;
      // Compares with what the timeline last set, not with the field's present text. If a frame
      // sets "Go" and a script changes it to "Stop", later keyframes that also say "Go" leave
      // "Stop" in place.
      const std::string*& last = lastText_[entry.slot];
      if (!text.empty() && (!last || *last != text)) {
        if (auto* t = dynamic_cast<TextField*>(n)) t->setText(text);
        last = &text;
      }
    }
    // A node that now has another parent still gets its look but uses up no place, so the shown
    // nodes after it close up.
    if (n->parent() != &clip) continue;
    if (clip.childAt(place) != n) clip.setChildIndex(n, place);
    ++place;
  }
  // Hiding comes after the loop above, so a node visible in both keyframes is not hidden in
  // between. The marks return to 0 for the next call.
  for (size_t i = 0; i < pool_.size(); ++i) {
    if (pool_[i] && !shownNow_[i]) pool_[i]->setTimelineHidden(true);
    shownNow_[i] = 0;
  }
}

const std::vector<std::string>* SymbolTimeline::frameEvents(int frame) const {
  // Capping the frames in build does not trim the event map, hence the range check. Null stands
  // for a frame without events as well as for one outside the timeline.
  if (!plan_->events || frame < 0 || frame >= frameCount()) return nullptr;
  auto it = plan_->events->find(frame);
  return it == plan_->events->end() ? nullptr : &it->second;
}

}  // namespace engine
