// Stereo room reverb: parallel damped comb filters into series all-passes, slightly different per
// side for width.
//   applyReverb({.room = 0.6, .damp = 0.4, .mix = 0.2}, 44100, stereo);   // in place
#pragma once
#include "tools/soundgen/buffer.h"

namespace soundgen {

struct Reverb {
  double room = 0.5;  // 0 small .. 1 hall-like long tail
  double damp = 0.5;  // 0 bright .. 1 dark
  double mix = 0.2;   // wet level added to the dry signal
};

void applyReverb(const Reverb& cfg, int rate, Stereo& io);
double reverbTail(const Reverb& cfg);  // seconds until the tail falls below -60 dB

}  // namespace soundgen
