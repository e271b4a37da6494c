/*
 * Applies distortion, bit crushing or a feedback echo to a span of samples in place. Distortion
 * and crush cross-fade from dry to shaped by mix, while the echo is added on top of the dry
 * signal. The held sample and the delay line live only for one call and follow consecutive
 * samples, so a sound has to be passed whole and one channel at a time.
 */
#include "tools/soundgen/effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace soundgen {

std::optional<DistortKind> distortFromName(std::string_view name) {
  if (name == "soft") return DistortKind::Soft;
  if (name == "hard") return DistortKind::Hard;
  if (name == "fold") return DistortKind::Fold;
  return std::nullopt;
}

void applyDistort(const Distortion& cfg, std::span<float> io) {
  // The floor keeps norm above zero, since Soft divides by it.
  const double drive = std::max(0.01, cfg.drive);
  const double norm = std::tanh(drive);  // keeps a full-scale input at full scale
  for (auto& s : io) {
    double x = s * drive, y = 0.0;
    switch (cfg.kind) {
      case DistortKind::Soft: y = std::tanh(x) / norm; break;
      case DistortKind::Hard: y = std::clamp(x, -1.0, 1.0); break;
      // Louder input bends back instead of flattening: x = 1 gives 1, x = 2 gives 0 and x = 3
      // gives -1.
      case DistortKind::Fold: y = std::sin(x * std::numbers::pi / 2.0); break;
    }
    s = static_cast<float>(s + (y - s) * cfg.mix);
  }
}

void applyCrush(const Crush& cfg, int rate, std::span<float> io) {
  const int bits = std::clamp(cfg.bits, 1, 16);
  const double step = 2.0 / std::exp2(bits);
  const double holdStep = cfg.rate > 0.0 ? std::min(1.0, cfg.rate / rate) : 1.0;
  // Starting at 1 captures the very first sample. With a hold rate of 6000 at 44100 Hz the phase
  // grows by about 0.136, so a new value is taken every 7 or 8 samples.
  double phase = 1.0, held = 0.0;
  for (auto& s : io) {
    phase += holdStep;
    if (phase >= 1.0) {
      phase -= 1.0;
      held = std::round(s / step) * step;
    }
    s = static_cast<float>(s + (held - s) * cfg.mix);
  }
}

void applyEcho(const Echo& cfg, int rate, std::span<float> io) {
  const std::size_t d = std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(cfg.delay * rate)));
  const double fb = std::clamp(cfg.feedback, 0.0, 0.98);
  const double damp = std::clamp(cfg.damp, 0.0, 0.99);
  std::vector<double> line(d, 0.0);
  double lp = 0.0;
  std::size_t pos = 0;
  for (auto& s : io) {
    // Reading the slot before it is overwritten gives a delay of exactly d samples.
    double delayed = line[pos];
    lp += (1.0 - damp) * (delayed - lp);  // each trip round the loop loses a little top end
    line[pos] = s + fb * lp;
    pos = pos + 1 == d ? 0 : pos + 1;
    s = static_cast<float>(s + cfg.mix * delayed);
  }
}

double echoTail(const Echo& cfg) {
  const double fb = std::clamp(cfg.feedback, 0.0, 0.98);
  if (fb <= 0.0) return cfg.delay;
  // Solves fb^n = 0.001 for n: feedback 0.5 gives 9.97, rounded up to 10 repeats, so the tail is
  // 11 delays.
  double repeats = std::ceil(std::log(1e-3) / std::log(fb));
  return cfg.delay * (repeats + 1.0);
}

}  // namespace soundgen
