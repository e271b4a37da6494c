/*
 * Evaluates keyframe channels at a given frame. Track::at asks evalChannel for each numeric
 * channel that has keys and holdAt for the discrete ones, leaving channels without a value unset.
 * Both lookups expect keys sorted by frame.
 */
#include "tools/bundler/track.h"

#include "engine/anim/easing.h"

namespace bundler {
namespace {

// The last key at or before frame wins, so of two keys on one frame the later one counts. The
// result points into keys and is null before the first key.
template <class T>
const HoldKey<T>* holdAt(const std::vector<HoldKey<T>>& keys, float frame) {
  const HoldKey<T>* found = nullptr;
  for (auto& k : keys)
    if (k.frame <= frame) found = &k;
  return found;
}

}  // namespace

float holdEase(float r) { return r >= 1 ? 1.f : 0.f; }

Ease easingFor(const std::string& name) {
  if (name == "hold" || name == "step") return holdEase;
  if (!engine::isKnownEasing(name)) return nullptr;
  return engine::easingByName(name);
}

// With keys {0, 0} and {10, 50}, frame 5 gives r = 0.5 and, without an easing, 25. r stays below
// 1, so a hold key shows the old value until its own frame. Two keys on one frame never divide by
// zero, as the loop has passed both by then.
float evalChannel(const std::vector<NumKey>& keys, float frame) {
  if (keys.empty()) return 0;
  if (frame <= keys.front().frame) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    const NumKey& b = keys[i];
    if (frame >= b.frame) continue;
    const NumKey& a = keys[i - 1];
    float r = (frame - a.frame) / (b.frame - a.frame);
    float e = b.ease ? b.ease(r) : r;
    return a.value + (b.value - a.value) * e;
  }
  return keys.back().value;
}

bool Track::empty() const {
  for (auto& c : num)
    if (!c.empty()) return false;
  return visible.empty() && image.empty() && text.empty();
}

TrackValue Track::at(float frame) const {
  TrackValue v;
  for (int c = 0; c < kChannels; ++c)
    if (!num[c].empty()) v.num[c] = evalChannel(num[c], frame);
  if (auto* k = holdAt(visible, frame)) v.visible = k->value;
  if (auto* k = holdAt(image, frame)) {
    v.image = k->value;
    // Points into this track's keys, so it is valid only while the image channel is unchanged.
    v.imageLoc = &k->loc;
  }
  if (auto* k = holdAt(text, frame)) v.text = k->value;
  return v;
}

}  // namespace bundler
