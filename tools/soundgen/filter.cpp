/*
 * Filters a span of samples in place, with a cutoff that may move over time. applyFilter chooses
 * the path: a formant sums parallel band-passes, a one-pole low-pass or high-pass uses onePole,
 * and everything else runs through one biquad. Sweep times count from the start of the span and
 * filter memory starts at zero on each call, so a sound has to be passed whole.
 */
#include "tools/soundgen/filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace soundgen {
namespace {

// At 44100 Hz the ceiling is 19845 Hz, below the Nyquist limit of 22050 Hz. std::clamp needs its
// low bound not to exceed the high one, so the rate must be at least 23.
double clampCutoff(double f, int rate) { return std::clamp(f, 10.0, 0.45 * rate); }

void onePole(const Filter& cfg, int rate, std::span<float> io) {
  double lp = 0.0;
  // No clamped cutoff can equal -1, so the first sample always computes a; after that the exp is
  // skipped while the cutoff stands still.
  double a = 0.0, last = -1.0;
  for (std::size_t i = 0; i < io.size(); ++i) {
    double fc = clampCutoff(cfg.cutoff.at(static_cast<double>(i) / rate), rate);
    if (fc != last) {
      a = 1.0 - std::exp(-2.0 * std::numbers::pi * fc / rate);
      last = fc;
    }
    lp += a * (io[i] - lp);
    io[i] = cfg.type == FilterType::Highpass ? static_cast<float>(io[i] - lp) : static_cast<float>(lp);
  }
}

// One biquad whose coefficients follow swept cutoff and Q.
void sweptBiquad(FilterType type, const Param& cutoff, const Param& q, int rate, std::span<const float> in,
                 std::span<float> out, double gain, bool add) {
  Biquad bq;
  const bool fixed = cutoff.constant() && q.constant();
  // A fixed filter gets its coefficients here once; a swept one gets its first set at sample 0,
  // since 0 % 8 is 0.
  if (fixed) bq.set(type, clampCutoff(cutoff.at(0), rate), q.at(0), rate);
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Recomputing every 8 samples is smooth for any audible sweep and keeps trig out of the loop.
    if (!fixed && (i % 8) == 0) {
      double t = static_cast<double>(i) / rate;
      bq.set(type, clampCutoff(cutoff.at(t), rate), q.at(t), rate);
    }
    // in and out may be the same samples, so in[i] has to be read before out[i] is written.
    float y = static_cast<float>(bq.process(in[i]) * gain);
    out[i] = add ? out[i] + y : y;
  }
}

}  // namespace

std::optional<FilterType> filterFromName(std::string_view name) {
  if (name == "lowpass") return FilterType::Lowpass;
  if (name == "highpass") return FilterType::Highpass;
  if (name == "bandpass") return FilterType::Bandpass;
  if (name == "notch") return FilterType::Notch;
  if (name == "formant") return FilterType::Formant;
  return std::nullopt;
}

const char* filterNameList() { return "lowpass, highpass, bandpass, notch, formant"; }

// Replaces the coefficients but leaves z1_ and z2_ alone, so a sweep can call it in mid-sound
// without restarting the filter. A q below 0.05 counts as 0.05, which keeps the division for alpha
// away from zero.
void Biquad::set(FilterType type, double cutoff, double q, int rate) {
  const double w = 2.0 * std::numbers::pi * cutoff / rate;
  const double cw = std::cos(w), alpha = std::sin(w) / (2.0 * std::max(0.05, q));
  double b0 = 1, b1 = 0, b2 = 0;
  const double a0 = 1.0 + alpha, a1 = -2.0 * cw, a2 = 1.0 - alpha;
  switch (type) {
    case FilterType::Lowpass: b0 = b2 = (1.0 - cw) / 2.0; b1 = 1.0 - cw; break;
    case FilterType::Highpass: b0 = b2 = (1.0 + cw) / 2.0; b1 = -(1.0 + cw); break;
    case FilterType::Bandpass: case FilterType::Formant: b0 = alpha; b1 = 0.0; b2 = -alpha; break;
    case FilterType::Notch: b0 = b2 = 1.0; b1 = -2.0 * cw; break;
  }
  // Dividing by a0 here is what lets process work without an a0 term.
  b0_ = b0 / a0;
  b1_ = b1 / a0;
  b2_ = b2 / a0;
  a1_ = a1 / a0;
  a2_ = a2 / a0;
}

void applyFilter(const Filter& cfg, int rate, std::span<float> io) {
  if (cfg.type == FilterType::Formant) {
    // Each band reads the untouched input and adds to io, hence the copy and the clearing. With no
    // bands the result is silence.
    std::vector<float> in(io.begin(), io.end());
    std::fill(io.begin(), io.end(), 0.0f);
    for (const auto& band : cfg.bands)
      sweptBiquad(FilterType::Bandpass, band.freq, Param(band.q), rate, in, io, band.gain, true);
    return;
  }
  // A band-pass or notch ignores poles = 1 and still takes the biquad path.
  if (cfg.poles == 1 && (cfg.type == FilterType::Lowpass || cfg.type == FilterType::Highpass)) {
    onePole(cfg, rate, io);
    return;
  }
  sweptBiquad(cfg.type, cfg.cutoff, cfg.q, rate, io, io, 1.0, false);
}

}  // namespace soundgen
