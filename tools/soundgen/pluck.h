// Plucked string synthesis (Karplus-Strong), used by the `pluck` wave.
//   addPluck(cfg, freqPerSample, 44100, seed, gainPerSample, out);
// The delay is re-tuned every sample from `freq`, so pitch bends work like pressing a string.
#pragma once
#include <cstdint>
#include <span>

#include "tools/soundgen/oscillator.h"

namespace soundgen {

void addPluck(const Pluck& cfg, std::span<const double> freq, std::span<const float> gain, int rate,
              std::uint64_t seed, std::span<float> out);

}  // namespace soundgen
