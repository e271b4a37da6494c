// Easing functions by name: ratio in [0, 1] -> eased progress.
#pragma once
#include <string_view>

namespace engine {

using EasingFn = float (*)(float);

// Known names: linear, easeIn, easeOut, easeInOut, easeOutIn, easeInBack, easeOutBack,
// easeInOutBack, easeOutInBack, easeInElastic, easeOutElastic, easeInOutElastic,
// easeOutInElastic, easeInBounce, easeOutBounce, easeInOutBounce, easeOutInBounce.
// Unknown names give linear (and a log line).
EasingFn easingByName(std::string_view name);
bool isKnownEasing(std::string_view name);

}  // namespace engine
