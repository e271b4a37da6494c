/*
 * Turns an easing name into a plain function pointer that maps a time ratio to progress. The base
 * curves are written out, and the in-out and out-in forms are built from pairs of them by
 * templates, so both kinds fit in one table that is searched from the top. The curves start at 0
 * and end at 1, up to rounding, but the back and elastic ones leave that range on the way.
 */
#include "engine/anim/easing.h"

#include <cmath>
#include <utility>

#include "engine/core/log.h"

namespace engine {
namespace {

constexpr float kBack = 1.70158f;
constexpr float kPi = 3.14159265358979323846f;

float linear(float r) { return r; }
float easeIn(float r) { return r * r * r; }
float easeOut(float r) {
  float i = r - 1;
  return i * i * i + 1;
}
// Dips below 0 first: a ratio of 0.5 gives about -0.088, so a tweened value briefly moves away
// from its target.
float easeInBack(float r) { return r * r * ((kBack + 1) * r - kBack); }
float easeOutBack(float r) {
  float i = r - 1;
  return i * i * ((kBack + 1) * i + kBack) + 1;
}
float easeInElastic(float r) {
  // The formula alone gives about -0.0005 at 0, so the ends are returned exactly.
  if (r == 0 || r == 1) return r;
  float p = 0.3f, s = p / 4, i = r - 1;
  return -std::pow(2.f, 10 * i) * std::sin((i - s) * (2 * kPi) / p);
}
float easeOutElastic(float r) {
  if (r == 0 || r == 1) return r;
  float p = 0.3f, s = p / 4;
  return std::pow(2.f, -10 * r) * std::sin((r - s) * (2 * kPi) / p) + 1;
}
float easeOutBounce(float r) {
  // Four arcs of one parabola, each shifted to meet the next at 1; the second bottoms out at 0.75.
  const float s = 7.5625f, p = 2.75f;
  if (r < 1 / p) return s * r * r;
  if (r < 2 / p) { r -= 1.5f / p; return s * r * r + 0.75f; }
  if (r < 2.5f / p) { r -= 2.25f / p; return s * r * r + 0.9375f; }
  r -= 2.625f / p;
  return s * r * r + 0.984375f;
}
float easeInBounce(float r) { return 1 - easeOutBounce(1 - r); }

// Each half runs a full curve at half height: with easeIn, 0.25 becomes 0.125 * 0.5 = 0.0625. At
// 0.5 the second half takes over from Out(0).
template <EasingFn In, EasingFn Out>
float inOut(float r) { return r < 0.5f ? In(r * 2) * 0.5f : Out(r * 2 - 1) * 0.5f + 0.5f; }
template <EasingFn In, EasingFn Out>
float outIn(float r) { return r < 0.5f ? Out(r * 2) * 0.5f : In(r * 2 - 1) * 0.5f + 0.5f; }

const std::pair<std::string_view, EasingFn> kTable[] = {
    {"linear", linear},
    {"easeIn", easeIn},
    {"easeOut", easeOut},
    {"easeInOut", inOut<easeIn, easeOut>},
    {"easeOutIn", outIn<easeIn, easeOut>},
    {"easeInBack", easeInBack},
    {"easeOutBack", easeOutBack},
    {"easeInOutBack", inOut<easeInBack, easeOutBack>},
    {"easeOutInBack", outIn<easeInBack, easeOutBack>},
    {"easeInElastic", easeInElastic},
    {"easeOutElastic", easeOutElastic},
    {"easeInOutElastic", inOut<easeInElastic, easeOutElastic>},
    {"easeOutInElastic", outIn<easeInElastic, easeOutElastic>},
    {"easeInBounce", easeInBounce},
    {"easeOutBounce", easeOutBounce},
    {"easeInOutBounce", inOut<easeInBounce, easeOutBounce>},
    {"easeOutInBounce", outIn<easeInBounce, easeOutBounce>},
};

}  // namespace

bool isKnownEasing(std::string_view name) {
  for (auto& [n, f] : kTable)
    if (n == name) return true;
  return false;
}

// Never returns null, which matters because Tween calls the pointer without a test.
EasingFn easingByName(std::string_view name) {
  for (auto& [n, f] : kTable)
    if (n == name) return f;
  logLine("unknown easing \"", name, "\", using linear");
  return linear;
}

}  // namespace engine
