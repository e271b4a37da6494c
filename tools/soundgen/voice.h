// A voice: oscillators summed, then filters, envelope and tremolo, distortion, crushing and echo,
// in that fixed order. Effect layers and music instruments are both voices.
//   Voice v;  v.oscs.push_back(osc);  v.env = Envelope::adsr({...});
//   Mono note = renderVoice(v, 440.0, 0.5, 44100, seed);   // held 0.5 s, includes release and echo
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/soundgen/buffer.h"
#include "tools/soundgen/effects.h"
#include "tools/soundgen/envelope.h"
#include "tools/soundgen/filter.h"
#include "tools/soundgen/oscillator.h"

namespace soundgen {

struct Tremolo {
  Param rate = 0.0;   // Hz
  Param depth = 0.0;  // 0 none .. 1 full on/off
};

struct Voice {
  std::vector<Osc> oscs;
  Envelope env;
  Tremolo tremolo;
  std::vector<Filter> filters;
  std::optional<Distortion> distort;
  std::optional<Crush> crush;
  std::optional<Echo> echo;
  double gain = 1.0;
};

// Seconds of sound a note held for `gate` seconds produces, tails included.
double voiceLength(const Voice& voice, double gate);

Mono renderVoice(const Voice& voice, double noteFreq, double gate, int rate, std::uint64_t seed);

}  // namespace soundgen
