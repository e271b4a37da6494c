// Helpers for the soundgen tests: parse-or-fail, pitch and level measurements, MP3 decoding.
//   Recipe r = mustParse("length: 0.5\nlayers: ...");
//   double hz = zeroCrossingHz(samples, 44100, from, to);
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/soundgen/buffer.h"
#include "tools/soundgen/recipe.h"
#include "tools/soundgen/recipe_parse.h"

namespace soundgen::test {

inline Recipe mustParse(const std::string& yaml) {
  RecipeResult r = parseRecipe(yaml, "test.yaml");
  EXPECT_TRUE(r.recipe.has_value()) << r.error;
  return r.recipe ? *r.recipe : Recipe{};
}

// First channel of an interleaved buffer.
inline std::vector<float> channel(const Buffer& b, int c = 0) {
  std::vector<float> out(b.frames());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = b.samples[i * b.channels + c];
  return out;
}

// Frequency from rising zero crossings between two times: exact enough for a clean tone.
inline double zeroCrossingHz(std::span<const float> x, int rate, double from, double to) {
  std::size_t a = static_cast<std::size_t>(from * rate), b = std::min(x.size(), static_cast<std::size_t>(to * rate));
  std::size_t first = 0, last = 0, count = 0;
  for (std::size_t i = a + 1; i < b; ++i) {
    if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
      if (count == 0) first = i;
      last = i;
      ++count;
    }
  }
  if (count < 2) return 0.0;
  return static_cast<double>(count - 1) * rate / static_cast<double>(last - first);
}

// Strongest period (by autocorrelation) between 1/maxHz and 1/minHz, refined by a parabola.
inline double autocorrelationHz(std::span<const float> x, int rate, double minHz, double maxHz) {
  const std::size_t lo = static_cast<std::size_t>(rate / maxHz), hi = static_cast<std::size_t>(rate / minHz);
  const std::size_t n = x.size() - hi - 1;
  std::vector<double> r(hi + 2, 0.0);
  for (std::size_t lag = lo - 1; lag <= hi + 1; ++lag)
    for (std::size_t i = 0; i < n; ++i) r[lag] += x[i] * x[i + lag];
  std::size_t best = lo;
  for (std::size_t lag = lo; lag <= hi; ++lag)
    if (r[lag] > r[best]) best = lag;
  const double a = r[best - 1], b = r[best], c = r[best + 1];
  const double shift = (a - 2 * b + c) != 0.0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
  return rate / (static_cast<double>(best) + shift);
}

inline double rms(std::span<const float> x, std::size_t from, std::size_t to) {
  double s = 0.0;
  to = std::min(to, x.size());
  for (std::size_t i = from; i < to; ++i) s += static_cast<double>(x[i]) * x[i];
  return to > from ? std::sqrt(s / static_cast<double>(to - from)) : 0.0;
}

struct Decoded {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
  std::size_t frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

// Decodes with libmpg123, which honours the encoder's delay and padding (gapless).
Decoded decodeMp3(const std::vector<std::uint8_t>& bytes);

}  // namespace soundgen::test
