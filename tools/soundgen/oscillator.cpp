/*
 * Turns one oscillator's settings into samples and adds them onto a buffer, so several oscillators
 * can share one. addOscillator works out a gain per sample, then takes one of three paths: noise
 * straight from the seeded generator, a plucked string handed to addPluck, or a phase accumulator
 * for the classic waves. The last two read a frequency per sample from frequencies(), which
 * applies pitch, detune and vibrato. The length of the output span sets how many samples are made.
 */
#include "tools/soundgen/oscillator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "tools/soundgen/pluck.h"
#include "tools/soundgen/rng.h"

namespace soundgen {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// PolyBLEP smooths the jump of a saw or square so it does not alias into harsh whistles.
double blep(double t, double dt) {
  // t is the phase in cycles and dt the phase step per sample, so only the samples right beside a
  // jump are changed. With dt 0.1, t 0.05 gives -0.25 and t 0.95 gives 0.25. At 0 Hz neither
  // branch is taken, so nothing divides by zero.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double wrap01(double p) { return p - std::floor(p); }

// Per-sample frequency in Hz including pitch offset, detune and vibrato.
std::vector<double> frequencies(const Osc& osc, double noteFreq, int rate, std::size_t n) {
  std::vector<double> f(n);
  double vibPhase = 0.0;
  const bool vib = !(osc.vibrato.depth.constant() && osc.vibrato.depth.at(0) == 0.0);
  const double nyquist = 0.5 * rate;
  for (std::size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / rate;
    double base = osc.freq ? osc.freq->at(t) : noteFreq * osc.ratio;
    double cents = osc.pitch.at(t) * 100.0 + osc.detune;
    if (vib) {
      // The vibrato phase is summed step by step, so a changing rate bends the wobble without
      // making it jump.
      cents += osc.vibrato.depth.at(t) * std::sin(kTwoPi * vibPhase);
      vibPhase = wrap01(vibPhase + osc.vibrato.rate.at(t) / rate);
    }
    // 1200 cents double the frequency: 440 Hz becomes 880. The upper clamp keeps the phase step at
    // half a cycle or less.
    f[i] = std::clamp(base * std::exp2(cents / 1200.0), 0.0, nyquist);
  }
  return f;
}

}  // namespace

std::optional<Wave> waveFromName(std::string_view name) {
  if (name == "sine") return Wave::Sine;
  if (name == "square" || name == "pulse") return Wave::Square;
  if (name == "saw") return Wave::Saw;
  if (name == "triangle") return Wave::Triangle;
  if (name == "noise" || name == "white") return Wave::White;
  if (name == "pink") return Wave::Pink;
  if (name == "brown") return Wave::Brown;
  if (name == "pluck") return Wave::Pluck;
  return std::nullopt;
}

const char* waveNameList() { return "sine, square, saw, triangle, noise (white), pink, brown, pluck"; }

bool isNoise(Wave w) { return w == Wave::White || w == Wave::Pink || w == Wave::Brown; }

void addOscillator(const Osc& osc, double noteFreq, int rate, std::uint64_t seed, std::span<float> out) {
  const std::size_t n = out.size();
  std::vector<float> gain(n);
  for (std::size_t i = 0; i < n; ++i) gain[i] = static_cast<float>(osc.gain.at(static_cast<double>(i) / rate));

  if (isNoise(osc.wave)) {
    Rng rng(seed);
    double b[7] = {0, 0, 0, 0, 0, 0, 0};
    double brown = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      double w = rng.bipolar();
      double v = w;
      if (osc.wave == Wave::Pink) {
        // Sum of leaky integrators at spread rates gives a -3 dB/octave slope.
        b[0] = 0.99886 * b[0] + w * 0.0555179;
        b[1] = 0.99332 * b[1] + w * 0.0750759;
        b[2] = 0.96900 * b[2] + w * 0.1538520;
        b[3] = 0.86650 * b[3] + w * 0.3104856;
        b[4] = 0.55000 * b[4] + w * 0.5329522;
        b[5] = -0.7616 * b[5] - w * 0.0168980;
        v = (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362) * 0.11;
        // Stored after the sum, so it adds the previous sample's noise.
        b[6] = w * 0.115926;
      } else if (osc.wave == Wave::Brown) {
        brown = (brown + 0.02 * w) / 1.02;  // leaky so it cannot wander off into DC
        v = brown * 3.5;
      }
      out[i] += static_cast<float>(v) * gain[i];
    }
    return;
  }

  std::vector<double> f = frequencies(osc, noteFreq, rate, n);
  if (osc.wave == Wave::Pluck) {
    addPluck(osc.pluck, f, gain, rate, seed, out);
    return;
  }

  double p = wrap01(osc.phase);
  for (std::size_t i = 0; i < n; ++i) {
    double dt = f[i] / rate;
    double v = 0.0;
    switch (osc.wave) {
      case Wave::Sine: v = std::sin(kTwoPi * p); break;
      case Wave::Saw: v = 2.0 * p - 1.0 - blep(p, dt); break;
      case Wave::Square: {
        double pw = std::clamp(osc.pulse.at(static_cast<double>(i) / rate), 0.01, 0.99);
        v = p < pw ? 1.0 : -1.0;
        v += blep(p, dt);
        v -= blep(wrap01(p - pw), dt);
        // With pw 0.25 the mean is 0.25 - 0.75 = -0.5, which is the amount taken off.
        v -= 2.0 * pw - 1.0;  // a narrow pulse is not centred; keep it off DC
        break;
      }
      // Starts at 0 and rises like the sine: phase 0.25 gives 1, 0.75 gives -1.
      case Wave::Triangle: v = 1.0 - 4.0 * std::fabs(wrap01(p + 0.25) - 0.5); break;
      default: break;
    }
    out[i] += static_cast<float>(v) * gain[i];
    p = wrap01(p + dt);
  }
}

}  // namespace soundgen
