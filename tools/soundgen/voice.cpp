/*
 * Renders one note into a buffer long enough for its envelope and echo tail. Oscillators, filters,
 * envelope, distortion and crushing work only on the envelope part at the front; the echo runs
 * last over the whole buffer, so it can ring on into the zeros behind it.
 */
#include "tools/soundgen/voice.h"

#include <cmath>
#include <numbers>

#include "tools/soundgen/rng.h"

namespace soundgen {

double voiceLength(const Voice& voice, double gate) {
  double len = voice.env.length(gate);
  if (voice.echo) len += echoTail(*voice.echo);
  return len;
}

Mono renderVoice(const Voice& voice, double noteFreq, double gate, int rate, std::uint64_t seed) {
  const double envLen = voice.env.length(gate);
  const std::size_t envFrames = static_cast<std::size_t>(std::ceil(envLen * rate));
  const std::size_t frames = static_cast<std::size_t>(std::ceil(voiceLength(voice, gate) * rate));
  Mono out(frames, 0.0f);
  std::span<float> body(out.data(), envFrames);

  for (std::size_t i = 0; i < voice.oscs.size(); ++i)
    addOscillator(voice.oscs[i], noteFreq, rate, mixSeed(seed, i), body);
  for (const auto& f : voice.filters) applyFilter(f, rate, body);

  double tremPhase = 0.0;
  const bool trem = !(voice.tremolo.depth.constant() && voice.tremolo.depth.at(0) == 0.0);
  for (std::size_t i = 0; i < envFrames; ++i) {
    double t = static_cast<double>(i) / rate;
    double level = voice.env.at(t, gate) * voice.gain;
    if (trem) {
      double depth = voice.tremolo.depth.at(t);
      // At depth 1 the level swings between 1 and 0, at depth 0.5 between 1 and 0.5; it starts at
      // full level.
      level *= 1.0 - depth * 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * tremPhase));
      // Summing the phase step by step lets the rate change during the note without a jump.
      tremPhase += voice.tremolo.rate.at(t) / rate;
      tremPhase -= std::floor(tremPhase);
    }
    out[i] = static_cast<float>(out[i] * level);
  }

  if (voice.distort) applyDistort(*voice.distort, body);
  if (voice.crush) applyCrush(*voice.crush, rate, body);
  if (voice.echo) applyEcho(*voice.echo, rate, out);
  return out;
}

}  // namespace soundgen
