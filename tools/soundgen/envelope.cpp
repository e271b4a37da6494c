/*
 * Computes a level from time and gate alone, using either ADSR stages or a breakpoint curve, as
 * fixed by the factory that made the envelope. Before the gate ends, at takes its level from held;
 * afterwards it fades the level held had at the gate. Breakpoint envelopes ignore the gate.
 */
#include "tools/soundgen/envelope.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

double fallCurve(double x) {
  if (x <= 0.0) return 1.0;
  if (x >= 1.0) return 0.0;
  // exp(-k x) rescaled so the curve ends exactly at zero instead of approaching it forever.
  constexpr double k = 5.0;
  // tail is about 0.0067; halfway, at x = 0.5, the curve is already down to about 0.076.
  static const double tail = std::exp(-k);
  return (std::exp(-k * x) - tail) / (1.0 - tail);
}

Envelope Envelope::adsr(Adsr a) {
  Envelope e;
  e.adsr_ = a;
  return e;
}

Envelope Envelope::points(Param curve) {
  Envelope e;
  e.curve_ = std::move(curve);
  e.usePoints_ = true;
  return e;
}

double Envelope::held(double t) const {
  if (t < adsr_.attack) return t / adsr_.attack;
  double d = t - adsr_.attack;
  if (d < adsr_.decay) return adsr_.sustain + (1.0 - adsr_.sustain) * fallCurve(d / adsr_.decay);
  return adsr_.sustain;
}

double Envelope::at(double t, double gate) const {
  if (t < 0.0) return 0.0;
  if (usePoints_) return std::max(0.0, curve_.at(t));
  if (t < gate) return held(t);
  double r = t - gate;
  if (adsr_.release <= 0.0 || r >= adsr_.release) return 0.0;
  // Starting from held(gate) rather than sustain avoids a jump when a note ends early: attack 0.1
  // with gate 0.05 releases from 0.5.
  return held(gate) * fallCurve(r / adsr_.release);
}

double Envelope::length(double gate) const {
  if (usePoints_) return curve_.endTime();
  return std::max(0.0, gate) + adsr_.release;
}

double Envelope::naturalGate() const {
  if (usePoints_) return curve_.endTime();
  return adsr_.attack + adsr_.decay;
}

}  // namespace soundgen
