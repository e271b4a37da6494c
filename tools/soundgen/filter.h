// Filters with sweepable cutoff: one-pole and biquad low/high-pass, band-pass, notch, and a
// formant bank (parallel band-passes, for vowel-like voices).
//   Filter f;  f.type = FilterType::Lowpass;  f.cutoff = Param::sweep(8000, 300, 0.5, Curve::Exp);
//   applyFilter(f, 44100, samples);   // in place
#pragma once
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tools/soundgen/param.h"

namespace soundgen {

enum class FilterType { Lowpass, Highpass, Bandpass, Notch, Formant };

std::optional<FilterType> filterFromName(std::string_view name);
const char* filterNameList();

struct FormantBand {
  Param freq = 500.0;
  double q = 8.0;
  double gain = 1.0;
};

struct Filter {
  FilterType type = FilterType::Lowpass;
  int poles = 2;  // 1 = gentle one-pole (low/high-pass only), 2 = biquad
  Param cutoff = 1000.0;
  Param q = 0.7071;
  std::vector<FormantBand> bands;
};

// Second-order section with the usual cookbook coefficients; band-pass has 0 dB peak gain.
class Biquad {
 public:
  void set(FilterType type, double cutoff, double q, int rate);
  float process(float x) {
    double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return static_cast<float>(y);
  }

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double z1_ = 0, z2_ = 0;
};

void applyFilter(const Filter& cfg, int rate, std::span<float> io);

}  // namespace soundgen
