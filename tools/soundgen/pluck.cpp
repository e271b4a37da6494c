#include "tools/soundgen/pluck.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/soundgen/rng.h"

namespace soundgen {

void addPluck(const Pluck& cfg, std::span<const double> freq, std::span<const float> gain, int rate,
              std::uint64_t seed, std::span<float> out) {
  const std::size_t n = out.size();
  if (n == 0) return;
  const double minFreq = 20.0;
  const double f0 = std::max(minFreq, freq[0]);
  const double bright = std::clamp(cfg.brightness, 0.0, 1.0);
  // Loop low-pass y = (1-s) x[n] + s x[n-1]: s = 0.5 is the classic dull average, small s rings bright.
  const double s = 0.5 - 0.45 * bright;

  std::size_t size = 1;
  while (size < static_cast<std::size_t>(rate / minFreq) + 4) size <<= 1;
  std::vector<double> line(size, 0.0);
  const std::size_t mask = size - 1;

  // Excitation: one period of noise, softened for dull settings and with its DC removed so the
  // string does not ring with an offset.
  const std::size_t burst = std::max<std::size_t>(2, static_cast<std::size_t>(rate / f0));
  std::vector<double> excite(burst);
  Rng rng(seed);
  double lp = 0.0, mean = 0.0;
  const double a = 0.15 + 0.85 * bright;
  for (auto& e : excite) {
    lp += a * (rng.bipolar() - lp);
    e = lp;
    mean += lp;
  }
  mean /= static_cast<double>(burst);
  double peak = 1e-9;
  for (auto& e : excite) {
    e -= mean;
    peak = std::max(peak, std::fabs(e));
  }

  const double ring = std::max(0.01, cfg.ring);
  auto tap = [&](std::size_t w, double delay) {
    double pos = static_cast<double>(w) + static_cast<double>(size) - delay;
    double fl = std::floor(pos);
    double frac = pos - fl;
    std::size_t i0 = static_cast<std::size_t>(fl) & mask;
    return line[i0] * (1.0 - frac) + line[(i0 + 1) & mask] * frac;
  };
  for (std::size_t i = 0; i < n; ++i) {
    double f = std::clamp(freq[i], minFreq, 0.25 * rate);
    double period = rate / f;
    double delay = std::max(2.0, period - s);
    // Loop gain per period chosen so the fundamental falls 60 dB over `ring` seconds.
    double g = std::pow(10.0, -3.0 / (ring * f));
    double y = g * ((1.0 - s) * tap(i, delay) + s * tap(i, delay + 1.0));
    if (i < burst) y += excite[i] / peak;
    line[i & mask] = y;
    out[i] += static_cast<float>(y) * gain[i];
  }
}

}  // namespace soundgen
