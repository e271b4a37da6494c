// Measured behaviour of the building blocks: pitch of sweeps and strings, envelope timing,
// filter responses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sound_check.h"
#include "tools/soundgen/effects.h"
#include "tools/soundgen/filter.h"
#include "tools/soundgen/render.h"
#include "tools/soundgen/voice.h"

namespace soundgen {
namespace {

using test::mustParse;

constexpr int kRate = 44100;

TEST(Sweep, MeasuredFrequencyFollowsTheCurve) {
  struct Case {
    const char* curve;
    double (*expected)(double t);
  } cases[] = {
      {"linear", [](double t) { return 200.0 + (3200.0 - 200.0) * t; }},
      {"exp", [](double t) { return 200.0 * std::pow(16.0, t); }},
  };
  for (const auto& c : cases) {
    Recipe r = mustParse(std::string("normalise: false\nlayers:\n  - osc: {wave: sine, freq: {from: 200, to: 3200, "
                                     "time: 1, curve: ") + c.curve + "}}\n    gain: 0.5\n    length: 1\n    env: {attack: 0, release: 0}\n");
    const auto x = test::channel(render(r));
    for (double t : {0.05, 0.5, 0.95}) {
      // A short window around t: the sweep is nearly straight inside it.
      const double hz = test::zeroCrossingHz(x, kRate, t - 0.02, t + 0.02);
      EXPECT_NEAR(hz, c.expected(t), c.expected(t) * 0.03) << c.curve << " at " << t;
    }
  }
}

TEST(Sweep, PitchAndVibratoBendANote) {
  // One octave up via 'pitch', and a vibrato whose average pitch stays put.
  Recipe r = mustParse(
      "normalise: false\nlayers:\n"
      "  - note: A3\n    osc: {wave: triangle, pitch: 12, vibrato: {rate: 6, depth: 50}}\n"
      "    gain: 0.5\n    length: 1\n    env: {attack: 0, release: 0}\n");
  const auto x = test::channel(render(r));
  EXPECT_NEAR(test::zeroCrossingHz(x, kRate, 0.0, 1.0), 440.0, 3.0);
}

TEST(Envelope, AdsrStagesLandOnTime) {
  // Square wave so the envelope is the peak level in each small window; gain 0.5 keeps it off the rails.
  Recipe r = mustParse(
      "normalise: false\nlayers:\n"
      "  - osc: {wave: square, freq: 1000}\n    gain: 0.5\n    length: 0.5\n"
      "    env: {attack: 0.1, decay: 0.1, sustain: 0.5, release: 0.2}\n");
  const auto x = test::channel(render(r));
  ASSERT_EQ(x.size(), static_cast<std::size_t>(std::lround(0.7 * kRate)));
  auto level = [&](double t) {
    std::size_t a = static_cast<std::size_t>(t * kRate);
    float m = 0.0f;
    for (std::size_t i = a; i < std::min(x.size(), a + 44); ++i) m = std::max(m, std::fabs(x[i]));
    return m / 0.5f;
  };
  std::size_t peakAt = static_cast<std::size_t>(std::max_element(x.begin(), x.end(), [](float a, float b) {
                                                  return std::fabs(a) < std::fabs(b);
                                                }) - x.begin());
  EXPECT_NEAR(static_cast<double>(peakAt) / kRate, 0.1, 0.002);
  EXPECT_NEAR(level(0.05), 0.5, 0.03);  // linear attack is half way at half the time
  EXPECT_NEAR(level(0.35), 0.5, 0.03);  // sustain
  EXPECT_LT(level(0.6), 0.5 * 0.5);     // releasing
  EXPECT_LT(level(0.699), 0.01);        // and silent at the end
}

TEST(Envelope, ShortGateReleasesFromWhereItIs) {
  Envelope e = Envelope::adsr({0.2, 0.1, 0.5, 0.1});
  EXPECT_NEAR(e.at(0.1, 0.1), 0.5, 1e-9);  // half way up the attack when the key lets go
  EXPECT_LT(e.at(0.15, 0.1), 0.5);
  EXPECT_EQ(e.at(0.2, 0.1), 0.0);
  EXPECT_DOUBLE_EQ(e.length(0.1), 0.2);
}

TEST(Pluck, StringIsInTuneAndDiesAway) {
  for (const char* note : {"A2", "A3", "E4", "A5"}) {
    Recipe r = mustParse(std::string("normalise: false\nlayers:\n  - note: ") + note +
                         "\n    osc: {wave: pluck, ring: 1.0, brightness: 0.5}\n    gain: 0.5\n    length: 1.2\n"
                         "    env: {attack: 0, release: 0}\n");
    const auto x = test::channel(render(r));
    const double want = 440.0 * std::exp2((*noteNumber(note) - 69) / 12.0);
    std::span<const float> body(x.data() + kRate / 20, static_cast<std::size_t>(kRate / 5));
    const double hz = test::autocorrelationHz(body, kRate, want / 1.5, want * 1.5);
    EXPECT_NEAR(1200.0 * std::log2(hz / want), 0.0, 2.0) << note << " measured " << hz;
    const double early = test::rms(x, kRate / 20, kRate / 10);
    const double late = test::rms(x, kRate, kRate + kRate / 20);
    EXPECT_LT(late, early * 0.01) << note;  // well over 40 dB down after its ring time
    EXPECT_GT(early, 0.02) << note;
  }
}

TEST(Filter, ResponseAtTestTones) {
  struct Case {
    FilterType type;
    int poles;
    double cutoff, q, tone, lo, hi;
  } cases[] = {
      {FilterType::Lowpass, 2, 1000, 0.7071, 250, 0.95, 1.05},
      {FilterType::Lowpass, 2, 1000, 0.7071, 1000, 0.65, 0.76},  // -3 dB at the cutoff
      {FilterType::Lowpass, 2, 1000, 0.7071, 8000, 0.0, 0.025},
      {FilterType::Highpass, 2, 1000, 0.7071, 8000, 0.95, 1.05},
      {FilterType::Highpass, 2, 1000, 0.7071, 125, 0.0, 0.025},
      {FilterType::Bandpass, 2, 1000, 5.0, 1000, 0.95, 1.05},
      {FilterType::Bandpass, 2, 1000, 5.0, 4000, 0.0, 0.08},
      {FilterType::Notch, 2, 1000, 2.0, 1000, 0.0, 0.05},
      {FilterType::Lowpass, 1, 1000, 0.7071, 8000, 0.08, 0.2},   // one pole: about 6 dB per octave
      {FilterType::Highpass, 1, 1000, 0.7071, 125, 0.08, 0.2},
  };
  for (const auto& c : cases) {
    std::vector<float> x(kRate / 2);
    for (std::size_t i = 0; i < x.size(); ++i)
      x[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * c.tone * static_cast<double>(i) / kRate));
    Filter f;
    f.type = c.type;
    f.poles = c.poles;
    f.cutoff = c.cutoff;
    f.q = c.q;
    applyFilter(f, kRate, x);
    const double gain = test::rms(x, x.size() / 2, x.size()) / std::sqrt(0.5);
    EXPECT_GE(gain, c.lo) << static_cast<int>(c.type) << "/" << c.poles << " at " << c.tone;
    EXPECT_LE(gain, c.hi) << static_cast<int>(c.type) << "/" << c.poles << " at " << c.tone;
  }
}

TEST(Filter, SweptCutoffMovesTheDarkening) {
  // White noise through a low-pass swept from 200 Hz up to 8 kHz: the end is much brighter.
  Recipe r = mustParse(
      "normalise: false\nlayers:\n  - osc: noise\n    filter: {type: lowpass, cutoff: {from: 200, to: 8000, time: 1}}\n"
      "    length: 1\n    env: {attack: 0, release: 0}\n");
  const auto x = test::channel(render(r));
  auto roughness = [&](std::size_t a, std::size_t b) {
    double d = 0.0;  // energy of the first difference tracks high-frequency content
    for (std::size_t i = a + 1; i < b; ++i) d += (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
    return d / test::rms(x, a, b) / test::rms(x, a, b);
  };
  EXPECT_GT(roughness(kRate * 9 / 10, kRate), 20.0 * roughness(kRate / 20, kRate / 10));
}

TEST(Effects, CrushQuantisesAndHolds) {
  std::vector<float> ramp(4410);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = -1.0f + 2.0f * static_cast<float>(i) / ramp.size();
  applyCrush({.bits = 3, .rate = 4410, .mix = 1}, kRate, ramp);
  std::vector<float> levels(ramp.begin(), ramp.end());
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  EXPECT_LE(levels.size(), 9u);  // 2^3 steps across -1..1, both ends included
  EXPECT_GE(levels.size(), 8u);
  for (std::size_t i = 0; i + 10 <= ramp.size(); i += 10)  // 4410 Hz hold: runs of 10 equal samples
    EXPECT_EQ(ramp[i], ramp[i + 9]) << i;
}

TEST(Effects, EchoRepeatsFallByTheFeedback) {
  std::vector<float> x(2000, 0.0f);
  x[0] = 1.0f;
  applyEcho({.delay = 0.01, .feedback = 0.5, .mix = 1.0, .damp = 0.0}, kRate, x);
  EXPECT_FLOAT_EQ(x[0], 1.0f);
  EXPECT_FLOAT_EQ(x[441], 1.0f);
  EXPECT_FLOAT_EQ(x[882], 0.5f);
  EXPECT_FLOAT_EQ(x[1323], 0.25f);
  EXPECT_FLOAT_EQ(x[440], 0.0f);
  EXPECT_NEAR(echoTail({.delay = 0.01, .feedback = 0.5}), 0.11, 1e-12);  // 10 halvings reach -60 dB
}

TEST(Effects, DistortionKeepsFullScaleAndSquashes) {
  std::vector<float> x = {0.0f, 0.1f, -0.1f, 1.0f, -1.0f};
  applyDistort({.kind = DistortKind::Soft, .drive = 8, .mix = 1}, x);
  EXPECT_FLOAT_EQ(x[0], 0.0f);
  EXPECT_NEAR(x[3], 1.0f, 1e-6);
  EXPECT_NEAR(x[4], -1.0f, 1e-6);
  EXPECT_GT(x[1], 0.5f);  // quiet parts are pushed up towards the loud ones
  EXPECT_FLOAT_EQ(x[2], -x[1]);
}

TEST(Sequencer, NotesLandOnTheirBeatsAndPitches) {
  // 120 bpm: a quarter is 0.5 s, a sixteenth 0.125 s. The tune is A4 moved up 12 by the track and
  // down 5 by the song step; the grid hit plays the instrument's own note, G5.
  Recipe r = mustParse(
      "tempo: 120\nnormalise: false\nchannels: 1\n"
      "instruments:\n  tone: {osc: sine, gain: 0.5, env: {attack: 0, release: 0}}\n"
      "  hit: {osc: sine, note: G5, gain: 0.5, env: {attack: 0, release: 0}}\n"
      "patterns:\n  tune: 'r 4, A4 4, r 2'\n  beat: {grid: '.... .... ..x- ----', step: 16}\n"
      "tracks:\n  - {instrument: tone, transpose: 12, song: [{pattern: tune, transpose: -5}]}\n"
      "  - {instrument: hit, song: beat}\n");
  const auto x = test::channel(render(r));
  ASSERT_EQ(x.size(), static_cast<std::size_t>(2 * kRate));
  auto firstSound = [&](std::size_t from) {
    for (std::size_t i = from; i < x.size(); ++i)
      if (std::fabs(x[i]) > 0.05f) return static_cast<double>(i) / kRate;
    return -1.0;
  };
  EXPECT_NEAR(firstSound(0), 0.5, 0.002);
  EXPECT_NEAR(test::zeroCrossingHz(x, kRate, 0.55, 0.95), 440.0 * std::exp2(7.0 / 12.0), 2.0);
  EXPECT_LT(test::rms(x, kRate + kRate / 50, 5 * kRate / 4 - kRate / 50), 0.01);  // the rest after it
  EXPECT_NEAR(firstSound(kRate), 1.25, 0.002);
  EXPECT_NEAR(test::zeroCrossingHz(x, kRate, 1.3, 1.95), 783.991, 2.0);
}

}  // namespace
}  // namespace soundgen
