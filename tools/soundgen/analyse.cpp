/*
 * Measures a sample buffer in one pass and formats the result as a single report line. analyse
 * gathers peak, clip count, per-channel sums and total energy, then converts levels to decibels;
 * describe prints those numbers and takes only the rate and channel count from the buffer. A
 * buffer with no frames or no channels returns early with the default levels, which keeps the
 * later divisions away from zero.
 */
#include "tools/soundgen/analyse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace soundgen {
namespace {
double toDb(double v) { return v > 0.0 ? 20.0 * std::log10(v) : -200.0; }
}  // namespace

Stats analyse(const Buffer& b) {
  Stats s;
  s.frames = b.frames();
  s.seconds = b.seconds();
  if (s.frames == 0 || b.channels <= 0) return s;
  const std::size_t ch = static_cast<std::size_t>(b.channels);
  std::vector<double> sum(ch, 0.0);
  double sq = 0.0;
  for (std::size_t i = 0; i < b.samples.size(); ++i) {
    const double v = b.samples[i];
    s.peak = std::max(s.peak, std::fabs(v));
    if (std::fabs(v) >= 1.0) ++s.clipped;
    // Samples are interleaved, so the remainder picks the channel: in stereo, sample 5 adds to
    // channel 1.
    sum[i % ch] += v;
    sq += v * v;
  }
  for (double c : sum) {
    const double mean = c / static_cast<double>(s.frames);
    if (std::fabs(mean) > std::fabs(s.dc)) s.dc = mean;
  }
  s.peakDb = toDb(s.peak);
  s.rmsDb = toDb(std::sqrt(sq / static_cast<double>(b.samples.size())));
  // At 44100 Hz this is 44 + 1 = 45 frames, or 90 stereo samples. The min keeps both edge reads
  // inside a sound shorter than that.
  const std::size_t edge = std::min(s.frames, static_cast<std::size_t>(b.rate / 1000 + 1)) * ch;
  for (std::size_t i = 0; i < edge; ++i) {
    s.edgeStart = std::max<double>(s.edgeStart, std::fabs(b.samples[i]));
    s.edgeEnd = std::max<double>(s.edgeEnd, std::fabs(b.samples[b.samples.size() - 1 - i]));
  }
  return s;
}

std::string describe(const Stats& s, const Buffer& b) {
  char line[256];
  std::snprintf(line, sizeof line,
                "duration %.3f s (%zu frames, %d Hz, %s), peak %.1f dBFS, rms %.1f dBFS, dc %.5f, clipped %zu, "
                "edges %.3f/%.3f",
                s.seconds, s.frames, b.rate, b.channels == 1 ? "mono" : "stereo", s.peakDb, s.rmsDb, s.dc, s.clipped,
                s.edgeStart, s.edgeEnd);
  return line;
}

}  // namespace soundgen
