/*
 * Each output side is made by feeding the sum of both inputs through eight parallel combs and then
 * four all-passes in series. The sides differ only in that the right one's delay lines are longer
 * by a fixed spread. The result is added to the dry signal in place, and the tail estimate uses
 * the same feedback formula as the combs, so the two stay in step.
 */
#include "tools/soundgen/reverb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace soundgen {
namespace {

// Mutually prime-ish delay lengths (samples at 44.1 kHz) so the combs' echoes do not line up.
constexpr std::array<int, 8> kCombs = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<int, 4> kAllpasses = {556, 441, 341, 225};
constexpr int kSpread = 23;

// Maps room 0..1 to a feedback of 0.7..0.98. It stays below 1, so the combs always die away.
double combFeedback(const Reverb& s) { return 0.7 + 0.28 * std::clamp(s.room, 0.0, 1.0); }

class Comb {
 public:
  explicit Comb(std::size_t n) : line_(std::max<std::size_t>(1, n), 0.0) {}
  // The oldest sample is read before its slot is overwritten, so the delay equals the line length.
  // The low-pass in store_ sits inside the feedback loop, which makes highs fade faster on each
  // pass.
  double process(double x, double fb, double damp) {
    double y = line_[pos_];
    store_ = y * (1.0 - damp) + store_ * damp;
    line_[pos_] = x + store_ * fb;
    pos_ = pos_ + 1 == line_.size() ? 0 : pos_ + 1;
    return y;
  }

 private:
  std::vector<double> line_;
  std::size_t pos_ = 0;
  double store_ = 0.0;
};

class Allpass {
 public:
  explicit Allpass(std::size_t n) : line_(std::max<std::size_t>(1, n), 0.0) {}
  double process(double x) {
    double b = line_[pos_];
    line_[pos_] = x + b * 0.5;
    pos_ = pos_ + 1 == line_.size() ? 0 : pos_ + 1;
    return b - x;
  }

 private:
  std::vector<double> line_;
  std::size_t pos_ = 0;
};

void reverbSide(const Reverb& cfg, int rate, int spread, const Mono& inL, const Mono& inR, Mono& out) {
  const double scale = rate / 44100.0;
  std::vector<Comb> combs;
  std::vector<Allpass> passes;
  // Scaling keeps the delay times the same at other rates: 1116 samples become 558 at 22050 Hz.
  for (int c : kCombs) combs.emplace_back(static_cast<std::size_t>((c + spread) * scale));
  for (int a : kAllpasses) passes.emplace_back(static_cast<std::size_t>((a + spread) * scale));
  const double fb = combFeedback(cfg), damp = std::clamp(cfg.damp, 0.0, 1.0) * 0.4;
  for (std::size_t i = 0; i < out.size(); ++i) {
    double x = (inL[i] + inR[i]) * 0.015;  // the combs add up; keep the wet path in range
    double acc = 0.0;
    for (auto& c : combs) acc += c.process(x, fb, damp);
    for (auto& p : passes) acc = p.process(acc);
    out[i] = static_cast<float>(acc);
  }
}

}  // namespace

void applyReverb(const Reverb& cfg, int rate, Stereo& io) {
  // Both wet sides are finished before io is touched, because each reads the dry left and right.
  Mono wetL(io.frames()), wetR(io.frames());
  reverbSide(cfg, rate, 0, io.left, io.right, wetL);
  reverbSide(cfg, rate, kSpread, io.left, io.right, wetR);
  const double wet = cfg.mix * 3.0;  // the raw comb output is quiet; this makes mix 1 about equal level
  for (std::size_t i = 0; i < io.frames(); ++i) {
    io.left[i] = static_cast<float>(io.left[i] + wet * wetL[i]);
    io.right[i] = static_cast<float>(io.right[i] + wet * wetR[i]);
  }
}

double reverbTail(const Reverb& cfg) {
  // Counts passes through the longest comb until the level is down to a thousandth. Room 0.5 gives
  // feedback 0.84, about 39.6 passes of 36.7 ms, so roughly 1.55 s with the margin.
  const double loops = std::log(1e-3) / std::log(combFeedback(cfg));
  return loops * kCombs.back() / 44100.0 + 0.1;
}

}  // namespace soundgen
