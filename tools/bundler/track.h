// Keyframe tracks of clip layers, rig uses and motions: each property is its own channel of
// keys; numbers tween with an easing, discrete values (visibility, picture, text) hold.
//   Track t;
//   t.num[kX].push_back({0, 0}); t.num[kX].push_back({10, 50, easingFor("easeOut")});
//   TrackValue v = t.at(5.f);   // v.x between 0 and 50
// The easing written on a key shapes the change from the previous key to that key.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tools/bundler/diag.h"

namespace bundler {

enum Channel { kX, kY, kScaleX, kScaleY, kRotation, kSkewX, kSkewY, kAlpha, kWidth, kHeight, kChannels };

using Ease = float (*)(float);

// Null for an unknown name. "hold" gives the step easing (the value jumps at the key).
Ease easingFor(const std::string& name);
float holdEase(float r);  // 0 until the key is reached

struct NumKey {
  float frame = 0;
  float value = 0;
  Ease ease = nullptr;  // null: linear
};

template <class T>
struct HoldKey {
  float frame = 0;
  T value{};
  Loc loc;
};

// What a track says at one moment; unset optionals mean "not keyed".
struct TrackValue {
  std::array<std::optional<float>, kChannels> num;
  std::optional<bool> visible;
  std::optional<std::string> image, text;
  const Loc* imageLoc = nullptr;  // where the shown picture was keyed
  float get(Channel c, float fallback) const { return num[c] ? *num[c] : fallback; }
};

struct Track {
  std::array<std::vector<NumKey>, kChannels> num;  // each sorted by frame
  std::vector<HoldKey<bool>> visible;
  std::vector<HoldKey<std::string>> image, text;

  bool empty() const;
  // Before its first key a number holds the first key's value; visible, image and text are
  // unset until their first key (the layer's own symbol and text show). After the last key,
  // every channel holds the last value.
  TrackValue at(float frame) const;
};

float evalChannel(const std::vector<NumKey>& keys, float frame);

}  // namespace bundler
