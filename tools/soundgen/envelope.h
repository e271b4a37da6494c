// Amplitude envelopes: an ADSR driven by a gate (how long the note is held), or a breakpoint curve.
//   Envelope e = Envelope::adsr({.attack = 0.01, .decay = 0.1, .sustain = 0.6, .release = 0.3});
//   e.at(t, gate);        // level 0..1 at t seconds for a note held `gate` seconds
//   e.length(gate);       // seconds until the envelope is silent
// Attack is linear (peak exactly at `attack`); decay and release follow an exponential-like curve
// that lands on its target exactly at the end of the stage.
#pragma once
#include "tools/soundgen/param.h"

namespace soundgen {

struct Adsr {
  double attack = 0.002;
  double decay = 0.0;
  double sustain = 1.0;
  double release = 0.01;
};

class Envelope {
 public:
  Envelope() = default;
  static Envelope adsr(Adsr a);
  static Envelope points(Param curve);

  double at(double t, double gate) const;
  double length(double gate) const;
  bool gated() const { return !usePoints_; }
  const Adsr& adsrValues() const { return adsr_; }
  // The natural hold time of a one-shot sound when no length is given.
  double naturalGate() const;

 private:
  double held(double t) const;  // level while the gate is open
  Adsr adsr_;
  Param curve_;
  bool usePoints_ = false;
};

// 1 at x = 0 down to 0 at x = 1 along a bent curve; used for decays and releases.
double fallCurve(double x);

}  // namespace soundgen
