/*
 * Flattens a clip's timeline into one display list per frame, in two passes. The first walks the
 * segments and asks layerShown for simple layers and poseRig for rig layers at each segment frame,
 * collecting what is visible under a layer id, and also places labels and events. The second walks
 * the collected frames in order, turns layer ids into pooled instance numbers by comparing each
 * frame with the one before, and records how many instances each symbol needs.
 */
#include "tools/bundler/clip_bake.h"

#include <cmath>
#include <map>
#include <set>

#include "tools/bundler/affine.h"

namespace bundler {

using engine::ChildPlacement;
using engine::SymbolKind;

namespace {

struct Shown {
  int layer = 0;  // unique per layer and rig part of the clip
  ChildPlacement p;
  Loc loc;
};

// Writes just the transform and alpha, so symbol, kind, name and text already set in p survive.
void setTransform(ChildPlacement* p, const Placed& t, float alpha) {
  Placed c = tidy(t);
  p->x = c.x;
  p->y = c.y;
  p->scaleX = c.scaleX;
  p->scaleY = c.scaleY;
  p->skewX = c.skewX;
  p->skewY = c.skewY;
  p->alpha = tidyValue(alpha, 10000);
}

// Motion time of a use at a segment frame: unwrapped, then wrapped or clamped.
float rawMotionTime(const UseDesc& u, float frame) { return u.from + frame * u.speed; }

// Example: from 2, speed 0.5 and length 10 give raw time 12 at frame 20, which becomes 2 when
// looping and stays at 10 when not.
float motionTime(const UseDesc& u, const MotionDesc& m, float frame) {
  float t = rawMotionTime(u, frame);
  if (u.loop) return static_cast<float>(std::fmod(static_cast<double>(t), static_cast<double>(m.length)));
  return std::min(t, m.length);
}

// Returns false for a hidden layer. The transform and alpha come from the track alone, with 0 (1
// for scale and alpha) where it has no value; the base placement supplies the rest, such as symbol
// and text.
bool layerShown(const Description& d, const LayerDesc& layer, float frame, ChildPlacement* out) {
  TrackValue v = layer.track.at(frame);
  if (v.visible && !*v.visible) return false;
  *out = layer.base.p;
  // A swapped picture may be of another kind than the base one, so the kind is looked up again.
  if (v.image) {
    out->symbol = *v.image;
    d.kindOf(out->symbol, &out->kind);
  }
  // Rotation is an equal skew on both axes: rotation 30 with skewX 10 gives skews 40 and 30.
  float r = v.get(kRotation, 0);
  Placed t{v.get(kX, 0), v.get(kY, 0), v.get(kScaleX, 1), v.get(kScaleY, 1), v.get(kSkewX, 0) + r,
           v.get(kSkewY, 0) + r};
  setTransform(out, t, v.get(kAlpha, 1));
  if (v.num[kWidth]) out->width = tidyValue(*v.num[kWidth], 100);
  if (v.num[kHeight]) out->height = tidyValue(*v.num[kHeight], 100);
  if (v.text) out->text.text = *v.text;
  return true;
}

struct PartState {
  engine::Matrix world;
  float alpha = 1;
  bool visible = true;
  bool done = false;
};

}  // namespace

// Returns one entry per rig part, in rig order, with hidden parts included and marked, because
// bakeClip derives layer ids from the position. An unknown rig gives an empty list; an unknown
// motion leaves the parts in their rest pose.
std::vector<PosedPart> poseRig(const Description& d, const UseDesc& u, float frame) {
  std::vector<PosedPart> out;
  auto rigIt = d.rigs.find(u.rig);
  if (rigIt == d.rigs.end()) return out;
  const RigDesc& rig = rigIt->second;
  const MotionDesc* motion = nullptr;
  if (auto m = d.motions.find(u.motion); m != d.motions.end()) motion = &m->second;
  float t = motion ? motionTime(u, *motion, frame) : 0;

  TrackValue uv = u.track.at(frame);
  float ur = uv.get(kRotation, 0);
  // Flip negates the horizontal scale alone, so scale 2 flipped is -2 by 2.
  engine::Matrix useM = placementMatrix(u.at.x + uv.get(kX, 0), u.at.y + uv.get(kY, 0),
                                        u.scale * uv.get(kScaleX, 1) * (u.flip ? -1.f : 1.f),
                                        u.scale * uv.get(kScaleY, 1), uv.get(kSkewX, 0) + ur,
                                        uv.get(kSkewY, 0) + ur);
  float useAlpha = uv.get(kAlpha, 1);
  bool useVisible = uv.visible.value_or(true);

  std::map<std::string, size_t> index;
  for (size_t i = 0; i < rig.parts.size(); ++i) index[rig.parts[i].part] = i;
  std::vector<PartState> state(rig.parts.size());
  std::vector<TrackValue> values(rig.parts.size());
  for (size_t i = 0; i < rig.parts.size(); ++i)
    if (motion)
      if (auto tr = motion->tracks.find(rig.parts[i].part); tr != motion->tracks.end())
        values[i] = tr->second.track.at(t);

  // Parents first: each part's world transform is its parent's times its own.
  auto solve = [&](size_t i, auto&& self) -> const PartState& {
    // Each part is solved once and then reused. state has its full size before the first call, so
    // this reference stays valid through the recursion.
    PartState& s = state[i];
    if (s.done) return s;
    const PartDesc& p = rig.parts[i];
    const TrackValue& m = values[i];
    float rot = p.rotation + m.get(kRotation, 0);
    engine::Matrix local = placementMatrix(p.x + m.get(kX, 0), p.y + m.get(kY, 0),
                                           p.scaleX * m.get(kScaleX, 1), p.scaleY * m.get(kScaleY, 1),
                                           p.skewX + m.get(kSkewX, 0) + rot, p.skewY + m.get(kSkewY, 0) + rot);
    s.alpha = p.alpha * m.get(kAlpha, 1);
    s.visible = m.visible.value_or(true);
    // Set before the parent is visited: if parents form a loop, the part reached again hands back
    // these local values and the recursion ends.
    s.world = local;
    if (!p.parent.empty()) {
      // A part that names itself or an unknown part as parent is treated as a root.
      if (auto it = index.find(p.parent); it != index.end() && it->second != i) {
        s.done = true;  // guards a loop the checker already reported
        const PartState& parent = self(it->second, self);
        s.world = parent.world * local;
        s.alpha *= parent.alpha;
        s.visible = s.visible && parent.visible;
      }
    }
    s.done = true;
    return s;
  };

  for (size_t i = 0; i < rig.parts.size(); ++i) {
    const PartDesc& p = rig.parts[i];
    const PartState& s = solve(i, solve);
    PosedPart pp;
    pp.part = p.part;
    pp.visible = s.visible && useVisible;
    ChildPlacement& c = pp.placement;
    c.symbol = p.image;
    // Later choices win: the rig's own picture, then the skin of this use, then a picture keyed in
    // the motion. The kind is looked up after the last of them.
    if (auto sk = u.skin.find(p.part); sk != u.skin.end()) c.symbol = sk->second.first;
    if (values[i].image) c.symbol = *values[i].image;
    d.kindOf(c.symbol, &c.kind);
    c.name = p.name;
    setTransform(&c, decompose(useM * s.world), s.alpha * useAlpha);
    out.push_back(std::move(pp));
  }
  return out;
}

// Returns false when symbols clash in kind or exceed the pool limit, and *out must not be used
// then. A clash lets the pass go on to report more; the limit ends it at once.
bool bakeClip(const Description& d, const ClipDesc& clip, engine::ClipData* out, Diag* diag) {
  *out = engine::ClipData();
  out->loop = clip.loop;
  std::vector<std::vector<Shown>> frames;
  // Clip frame where the current segment begins. With segments of 10 and 5 frames the labels land
  // on 0 and 10, and an event at frame 2 of the second lands on 12.
  int start = 0;
  // Not reset between segments, so ids never repeat within a clip and a new segment's layers start
  // without an earlier instance.
  int layerBase = 0;
  for (auto& seg : clip.segments) {
    out->labels.push_back({seg.label, start});
    for (auto& [f, names] : seg.events)
      for (auto& n : names) out->frameEvents[start + f].push_back(n);
    // Layer ids: one per simple layer, one per part of a rig layer.
    std::vector<int> ids;
    for (auto& layer : seg.layers) {
      ids.push_back(layerBase);
      if (layer.isUse) {
        auto rig = d.rigs.find(layer.use.rig);
        // An unknown rig reserves no ids, which matches the empty list poseRig returns for it.
        layerBase += rig == d.rigs.end() ? 0 : static_cast<int>(rig->second.parts.size());
      } else {
        layerBase += 1;
      }
    }
    for (int f = 0; f < seg.length; ++f) {
      std::vector<Shown> list;
      for (size_t li = 0; li < seg.layers.size(); ++li) {
        const LayerDesc& layer = seg.layers[li];
        if (!layer.isUse) {
          Shown s{ids[li], {}, layer.loc};
          if (layerShown(d, layer, static_cast<float>(f), &s.p)) list.push_back(std::move(s));
          continue;
        }
        auto parts = poseRig(d, layer.use, static_cast<float>(f));
        for (size_t pi = 0; pi < parts.size(); ++pi)
          if (parts[pi].visible)
            list.push_back({ids[li] + static_cast<int>(pi), std::move(parts[pi].placement), layer.loc});
      }
      frames.push_back(std::move(list));
    }
    // Motion events land on the segment frames whose motion time span reaches them.
    for (auto& layer : seg.layers) {
      if (!layer.isUse) continue;
      auto m = d.motions.find(layer.use.motion);
      if (m == d.motions.end() || m->second.events.empty()) continue;
      const MotionDesc& motion = m->second;
      for (int f = 0; f < seg.length; ++f) {
        // A frame covers motion time from lo up to but not including hi, so an event on the border
        // belongs to one frame. At speed 0.5 from 0, an event at time 1 lands on frame 2, which
        // covers 1 to 1.5.
        double lo = rawMotionTime(layer.use, static_cast<float>(f)), hi = lo + layer.use.speed;
        for (auto& [e, names] : motion.events) {
          bool hit;
          if (layer.use.loop) {
            // k picks the first repeat of the event at or after lo. With length 10, an event at 1
            // and a span from 11 to 11.5, k is 1 and the event hits at 11. An event fires at most
            // once per segment frame, even if the span covers several loops.
            double k = std::ceil((lo - e) / motion.length);
            hit = e + k * motion.length < hi;
          } else {
            hit = e >= lo && e < hi && e <= motion.length;
          }
          if (hit)
            for (auto& n : names) out->frameEvents[start + f].push_back(n);
        }
      }
    }
    start += seg.length;
  }

  // Instances: keep a layer's instance while its symbol stays, else take the lowest free one.
  bool ok = true;
  // Symbol and instance each layer id had in the frame just before.
  std::map<int, std::pair<std::string, int>> previous;
  // Kind at first sight and number of instances needed, per symbol.
  std::map<std::string, std::pair<SymbolKind, int>> pool;
  for (auto& list : frames) {
    std::map<std::string, std::set<int>> used;
    std::vector<int> instance(list.size(), -1);
    // Kept instances are claimed before new ones are given out. Otherwise a new layer early in the
    // list could take instance 0 from a later layer that still holds it.
    for (size_t i = 0; i < list.size(); ++i) {
      auto prev = previous.find(list[i].layer);
      if (prev != previous.end() && prev->second.first == list[i].p.symbol &&
          used[list[i].p.symbol].insert(prev->second.second).second)
        instance[i] = prev->second.second;
    }
    std::map<int, std::pair<std::string, int>> now;
    engine::FrameList frame;
    for (size_t i = 0; i < list.size(); ++i) {
      Shown& s = list[i];
      auto& taken = used[s.p.symbol];
      if (instance[i] < 0) {
        int n = 0;
        while (taken.count(n)) ++n;
        taken.insert(n);
        instance[i] = n;
      }
      auto [it, fresh] = pool.emplace(s.p.symbol, std::make_pair(s.p.kind, 0));
      if (it->second.first != s.p.kind) {
        diag->add(s.loc, "clip '" + clip.name + "': '" + s.p.symbol + "' is shown as both " +
                             std::string(engine::symbolKindKey(it->second.first)) + " and " +
                             std::string(engine::symbolKindKey(s.p.kind)) +
                             " (give the text field another symbol name)");
        ok = false;
      }
      it->second.second = std::max(it->second.second, instance[i] + 1);
      if (it->second.second > engine::kMaxPoolInstances) {
        diag->add(s.loc, "clip '" + clip.name + "' shows more than " +
                             std::to_string(engine::kMaxPoolInstances) + " of '" + s.p.symbol + "' at once");
        return false;
      }
      // Copies the symbol, so it has to come before s.p is moved into the frame.
      now[s.layer] = {s.p.symbol, instance[i]};
      frame.push_back({std::move(s.p), instance[i]});
    }
    // Remembers one frame back, so a layer hidden for a single frame loses its claim and takes the
    // lowest free instance when it returns.
    previous = std::move(now);
    out->addFrame(std::move(frame));
  }
  for (auto& [symbol, entry] : pool) out->pool.push_back({symbol, entry.first, entry.second});
  return ok;
}

}  // namespace bundler
