// Level measurements on decoded game sounds (44.1 kHz stereo int16, as engine::Sound holds them).
//   auto mono = monoOf(*sound);
//   double lufs = shortTermLoudness(mono, 44100);   // loudest 100 ms, K-weighted
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "engine/audio/sound.h"

namespace sounds_test {

// Average of the two channels, scaled to -1..1.
inline std::vector<double> monoOf(const engine::Sound& s) {
  const auto& x = s.samples();
  std::vector<double> out(s.frames());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = (x[2 * i] + x[2 * i + 1]) / 65536.0;
  return out;
}

struct Biquad {
  double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
  double run(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// Loudness of the loudest 100 ms (10 ms steps) after the usual K weighting (a high shelf of
// about +4 dB above 1.7 kHz and a high-pass near 40 Hz), in LUFS. A short window suits effects
// that are over in a fraction of a second; windows never reach past the end of the sound.
inline double shortTermLoudness(const std::vector<double>& x, int rate) {
  if (x.empty()) return -200.0;
  const double fs = rate;
  Biquad shelf{}, highpass{};
  {
    const double A = std::pow(10.0, 3.99984385397 / 40.0), w = 2 * std::numbers::pi * 1681.9744509555319 / fs;
    const double c = std::cos(w), alpha = std::sin(w) / (2 * 0.7071752369554193), sa = 2 * std::sqrt(A) * alpha;
    const double a0 = (A + 1) - (A - 1) * c + sa;
    shelf = {A * ((A + 1) + (A - 1) * c + sa) / a0, -2 * A * ((A - 1) + (A + 1) * c) / a0,
             A * ((A + 1) + (A - 1) * c - sa) / a0, 2 * ((A - 1) - (A + 1) * c) / a0, ((A + 1) - (A - 1) * c - sa) / a0};
  }
  {
    const double w = 2 * std::numbers::pi * 38.13547087613982 / fs;
    const double c = std::cos(w), alpha = std::sin(w) / (2 * 0.5003270373253953), a0 = 1 + alpha;
    highpass = {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
  }
  std::vector<double> energy(x.size() + 1, 0.0);  // running sum of the weighted square
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double k = highpass.run(shelf.run(x[i]));
    energy[i + 1] = energy[i] + k * k;
  }
  const std::size_t window = static_cast<std::size_t>(rate / 10), hop = static_cast<std::size_t>(rate / 100);
  double best = 0.0;
  for (std::size_t a = 0;; a += hop) {
    const std::size_t b = std::min(x.size(), a + window);
    best = std::max(best, (energy[b] - energy[a]) / static_cast<double>(window));
    if (b == x.size()) break;
  }
  return -0.691 + 10.0 * std::log10(best + 1e-20);
}

}  // namespace sounds_test
