/*
 * Builds each drum as a Voice of oscillators, optional filters and an amplitude envelope, picked
 * by name. Tune becomes a frequency factor for the pitched oscillators and filter cutoffs, while
 * decay stretches the main envelope and some gain sweeps. Attack and click times stay fixed, so a
 * longer drum keeps the same onset. An unknown name gives nullopt.
 */
#include "tools/soundgen/drums.h"

#include <cmath>

namespace soundgen {
namespace {

Osc tone(Wave w, Param freq, Param gain = 1.0) {
  Osc o;
  o.wave = w;
  o.freq = std::move(freq);
  o.gain = std::move(gain);
  return o;
}

// With zero sustain and release the level reaches zero at attack plus decay, which is also the
// envelope's natural gate.
Envelope hit(double attack, double decay) { return Envelope::adsr({attack, decay, 0.0, 0.0}); }

Filter filter(FilterType type, double cutoff, double q = 0.7071) {
  Filter f;
  f.type = type;
  f.cutoff = cutoff;
  f.q = q;
  return f;
}

}  // namespace

// A hand-written copy of the names drumVoice accepts, so a new drum has to be added in both
// places.
const char* drumNameList() { return "kick, snare, hat, openhat, clap, tom, woodblock"; }

std::optional<Voice> drumVoice(std::string_view name, double tune, double decay) {
  // Twelve semitones double the factor: tune 12 gives 2, tune -12 gives 0.5.
  const double k = std::exp2(tune / 12.0);
  // A zero or negative decay falls back to the unscaled length.
  const double d = decay > 0.0 ? decay : 1.0;
  Voice v;
  if (name == "kick") {
    v.oscs.push_back(tone(Wave::Sine, Param::sweep(160 * k, 48 * k, 0.12, Curve::Exp)));
    v.oscs.push_back(tone(Wave::White, 0.0, Param::sweep(0.35, 0.0, 0.006, Curve::Linear)));
    v.env = hit(0.001, 0.35 * d);
  } else if (name == "snare") {
    // At decay 1 the tonal part is gone after 80 ms, while the noise lasts for the whole envelope
    // of about 180 ms.
    v.oscs.push_back(tone(Wave::Triangle, Param::sweep(200 * k, 160 * k, 0.05, Curve::Exp),
                          Param::sweep(0.8, 0.0, 0.08 * d, Curve::Linear)));
    v.oscs.push_back(tone(Wave::White, 0.0, 0.7));
    Filter hp = filter(FilterType::Highpass, 180 * k);
    hp.poles = 1;
    v.filters.push_back(hp);
    v.env = hit(0.001, 0.18 * d);
  } else if (name == "hat" || name == "openhat") {
    v.oscs.push_back(tone(Wave::White, 0.0));
    v.filters.push_back(filter(FilterType::Highpass, 7000 * k));
    v.env = hit(0.0005, (name == "hat" ? 0.05 : 0.3) * d);
    v.gain = 0.7;
  } else if (name == "clap") {
    v.oscs.push_back(tone(Wave::White, 0.0));
    v.filters.push_back(filter(FilterType::Bandpass, 1200 * k, 1.2));
    // A clap is a few hands a few milliseconds apart, then a short room tail.
    v.env = Envelope::points(Param::points({{0, 0}, {0.001, 1}, {0.009, 0.15}, {0.010, 1}, {0.018, 0.15},
                                            {0.019, 1}, {0.027, 0.3}, {0.028, 0.9}, {0.028 + 0.16 * d, 0}},
                                           Curve::Linear));
    v.gain = 1.6;
  } else if (name == "tom") {
    v.oscs.push_back(tone(Wave::Sine, Param::sweep(220 * k, 120 * k, 0.2, Curve::Exp)));
    v.oscs.push_back(tone(Wave::White, 0.0, Param::sweep(0.2, 0.0, 0.01, Curve::Linear)));
    v.env = hit(0.001, 0.4 * d);
  } else if (name == "woodblock") {
    // Two inharmonic modes of a hollow wooden bar plus a tiny click of the stick.
    v.oscs.push_back(tone(Wave::Sine, 880 * k));
    // At tune 0 this mode sits near 2429 Hz and fades within 30 ms, well before the 90 ms decay of
    // the envelope, so the lower mode is left ringing alone.
    v.oscs.push_back(tone(Wave::Sine, 880 * k * 2.76, Param::sweep(0.35, 0.0, 0.03 * d, Curve::Linear)));
    v.oscs.push_back(tone(Wave::White, 0.0, Param::sweep(0.4, 0.0, 0.003, Curve::Linear)));
    v.filters.push_back(filter(FilterType::Bandpass, 1100 * k, 0.8));
    v.env = hit(0.0005, 0.09 * d);
    v.gain = 1.5;
  } else {
    return std::nullopt;
  }
  return v;
}

}  // namespace soundgen
