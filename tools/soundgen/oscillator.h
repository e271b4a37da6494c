// Oscillators: classic waveforms, three colours of noise and a plucked string.
//   Osc o;  o.wave = Wave::Saw;  o.freq = Param::sweep(800, 200, 0.3, Curve::Exp);
//   addOscillator(o, 440.0, 44100, seed, span);   // adds into span, which is the voice's length
// Without `freq` an oscillator plays the note frequency times `ratio`; `pitch` (semitones),
// `detune` (cents) and vibrato bend either.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tools/soundgen/param.h"

namespace soundgen {

enum class Wave { Sine, Square, Saw, Triangle, White, Pink, Brown, Pluck };

std::optional<Wave> waveFromName(std::string_view name);
const char* waveNameList();  // for error messages

struct Vibrato {
  Param rate = 0.0;   // Hz
  Param depth = 0.0;  // cents either side
};

// Karplus-Strong string: a noise burst circulating in a tuned, damped delay line.
struct Pluck {
  double ring = 1.0;        // seconds for the string to fall by 60 dB
  double brightness = 0.5;  // 0 dull thud .. 1 bright, metallic
};

struct Osc {
  Wave wave = Wave::Sine;
  std::optional<Param> freq;  // absolute Hz; empty = note frequency * ratio
  double ratio = 1.0;
  Param pitch = 0.0;  // semitone offset over time
  double detune = 0.0;
  Param pulse = 0.5;  // square duty cycle, 0.01..0.99
  Param gain = 1.0;
  double phase = 0.0;  // start phase in cycles
  Vibrato vibrato;
  Pluck pluck;
};

bool isNoise(Wave w);

void addOscillator(const Osc& osc, double noteFreq, int rate, std::uint64_t seed, std::span<float> out);

}  // namespace soundgen
