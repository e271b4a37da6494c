// Per-voice and master effects: distortion, bit crushing and a feedback echo.
//   applyDistort({.kind = DistortKind::Soft, .drive = 6}, samples);
//   applyCrush({.bits = 5, .rate = 6000}, 44100, samples);
//   applyEcho({.delay = 0.2, .feedback = 0.4, .mix = 0.3}, 44100, samples);   // length unchanged
// All work in place; leave room for the echo tail with echoTail().
#pragma once
#include <optional>
#include <span>
#include <string_view>

namespace soundgen {

enum class DistortKind { Soft, Hard, Fold };
std::optional<DistortKind> distortFromName(std::string_view name);

struct Distortion {
  DistortKind kind = DistortKind::Soft;
  double drive = 4.0;  // input gain into the shaper
  double mix = 1.0;    // 0 dry .. 1 fully shaped
};

struct Crush {
  int bits = 8;        // quantiser resolution, 1..16
  double rate = 0.0;   // sample-and-hold rate in Hz; 0 keeps the full rate
  double mix = 1.0;
};

struct Echo {
  double delay = 0.25;    // seconds between repeats
  double feedback = 0.35; // level of each repeat relative to the one before, below 1
  double mix = 0.3;       // level of the echoes added to the dry sound
  double damp = 0.3;      // 0 bright .. 1 dark repeats
};

void applyDistort(const Distortion& cfg, std::span<float> io);
void applyCrush(const Crush& cfg, int rate, std::span<float> io);
void applyEcho(const Echo& cfg, int rate, std::span<float> io);
double echoTail(const Echo& cfg);  // seconds until the repeats fall below -60 dB

}  // namespace soundgen
