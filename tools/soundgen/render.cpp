/*
 * Rendering happens in two stages. The layers and the scheduled song are first flattened into one
 * list of placements, each with its own time, gate, gain, pan and seed; then each placement that
 * starts in range is rendered alone and added into a stereo mix of fixed length. The master chain,
 * channel layout, fade, check for non-finite samples and level step follow in that order, and each
 * relies on the one before. Planning and rendering share the placement list and length rule, so a
 * planned duration agrees with the rendered one.
 */
#include "tools/soundgen/render.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/log.h"
#include "tools/soundgen/rng.h"

namespace soundgen {
namespace {

// One voice to render somewhere on the time line.
struct Placement {
  // Points into the recipe, so a placement must not outlive the recipe it was built from.
  const Voice* voice = nullptr;
  double time = 0.0;
  double gate = 0.0;
  double freq = 440.0;
  double shift = 0.0;  // semitones applied to every oscillator, absolute ones too
  double gain = 1.0;
  double pan = 0.0;
  std::uint64_t seed = 0;
};

// Lists layer repeats first, then song notes. The list is not sorted by time, which is fine
// because mixing only adds.
std::vector<Placement> placements(const Recipe& r) {
  std::vector<Placement> out;
  for (std::size_t li = 0; li < r.layers.size(); ++li) {
    const Layer& layer = r.layers[li];
    // Each layer has its own jitter stream, so changing the repeat count of one layer leaves the
    // jitter of the others alone.
    Rng jitter(mixSeed(r.seed, 0x1000000 + li));
    const double gate = layer.length ? *layer.length : layer.voice.env.naturalGate();
    for (int k = 0; k < layer.repeat.count; ++k) {
      const Repeat& rep = layer.repeat;
      Placement p;
      p.voice = &layer.voice;
      // The three jitter draws of a repeat are taken in the order time, pitch, gain, even when an
      // amount is zero; reordering them changes existing sounds. With start 1.0 and every 0.25,
      // repeat k = 2 lands at 1.5 s before jitter. The clamp matters because the time later
      // becomes an unsigned frame index.
      p.time = std::max(0.0, layer.start + k * rep.every + rep.jitterTime * jitter.bipolar());
      p.gate = gate;
      p.freq = layer.noteFreq;
      p.shift = k * rep.pitch + rep.jitterPitch * jitter.bipolar();
      // A repeat gain of 0.5 gives factors 1, 0.5, 0.25 and so on. The inner clamp stops a large
      // jitter from turning the factor negative and inverting the wave.
      p.gain = layer.gain * std::pow(rep.gain, k) * std::max(0.0, 1.0 + rep.jitterGain * jitter.bipolar());
      p.pan = layer.pan;
      p.seed = mixSeed(r.seed, (li << 20) + static_cast<std::size_t>(k));
      out.push_back(p);
    }
  }
  const auto notes = schedule(r.music);
  for (std::size_t ni = 0; ni < notes.size(); ++ni) {
    const ScheduledNote& n = notes[ni];
    const Track& track = r.music.tracks[n.track];
    Placement p;
    p.voice = &r.music.instruments[track.instrument].voice;
    p.time = n.time;
    p.gate = n.gate;
    p.freq = n.freq;
    p.gain = track.gain * n.velocity;
    p.pan = track.pan;
    // The seed follows the note's position in the schedule, so inserting a note changes the noise
    // of those listed after it. The shift stays 0 here because transposition is already in the
    // frequency.
    p.seed = mixSeed(r.seed, 0x80000000ull + ni);
    out.push_back(p);
  }
  return out;
}

double masterTail(const MasterFx& fx) {
  double tail = 0.0;
  if (fx.echo) tail += echoTail(*fx.echo);
  if (fx.reverb) tail += reverbTail(*fx.reverb);
  return tail;
}

// An explicit length wins, then the song length for a loop, then the latest voice end plus the
// master tail. A loop gets no extra tail, since its tails wrap into the start and extra time would
// break the beat.
double lengthFor(const Recipe& r, const std::vector<Placement>& ps) {
  if (r.length) return *r.length;
  if (r.loop) return songSeconds(r.music);
  double end = 0.0;
  for (const auto& p : ps) end = std::max(end, p.time + voiceLength(*p.voice, p.gate));
  return end + masterTail(r.master);
}

void dcBlock(Mono& x, int rate) {
  // One-pole high-pass at 5 Hz: removes offset from asymmetric waves and distortion, inaudibly.
  const double R = 1.0 - 2.0 * std::numbers::pi * 5.0 / rate;
  double px = 0.0, py = 0.0;
  for (auto& s : x) {
    // A constant input cancels in s - px, and what is left in py shrinks by the factor R per
    // sample. At 44100 Hz R is about 0.9993.
    double y = s - px + R * py;
    px = s;
    py = y;
    s = static_cast<float>(y);
  }
}

// The two sides are filtered and echoed independently, but the reverb needs both at once. The DC
// blocker comes last so that it also removes offset passed on by the effects.
void masterChain(const Recipe& r, Stereo& mix) {
  for (const auto& f : r.master.filters) {
    applyFilter(f, r.rate, mix.left);
    applyFilter(f, r.rate, mix.right);
  }
  if (r.master.echo) {
    applyEcho(*r.master.echo, r.rate, mix.left);
    applyEcho(*r.master.echo, r.rate, mix.right);
  }
  if (r.master.reverb) applyReverb(*r.master.reverb, r.rate, mix);
  dcBlock(mix.left, r.rate);
  dcBlock(mix.right, r.rate);
}

// Runs the master chain over the loop played twice and keeps the second pass, so the effects'
// memory at the loop start is what the end of the loop left behind: no seam when it repeats.
void masterChainLooped(const Recipe& r, Stereo& mix) {
  const std::size_t n = mix.frames();
  Stereo twice(2 * n);
  std::copy(mix.left.begin(), mix.left.end(), twice.left.begin());
  std::copy(mix.left.begin(), mix.left.end(), twice.left.begin() + static_cast<std::ptrdiff_t>(n));
  std::copy(mix.right.begin(), mix.right.end(), twice.right.begin());
  std::copy(mix.right.begin(), mix.right.end(), twice.right.begin() + static_cast<std::ptrdiff_t>(n));
  masterChain(r, twice);
  std::copy(twice.left.begin() + static_cast<std::ptrdiff_t>(n), twice.left.end(), mix.left.begin());
  std::copy(twice.right.begin() + static_cast<std::ptrdiff_t>(n), twice.right.end(), mix.right.begin());
}

}  // namespace

double plannedSeconds(const Recipe& recipe) { return lengthFor(recipe, placements(recipe)); }

// Counts voices without scheduling or rendering, so it has to follow the same rules as
// placements() and schedule(). An event with no notes still counts as one hit: a three-note chord
// plus one such event make 4 per pattern pass, or 8 when the step repeats twice.
std::size_t voiceCount(const Recipe& r) {
  std::size_t count = 0;
  for (const auto& l : r.layers) count += static_cast<std::size_t>(std::max(0, l.repeat.count));
  std::vector<std::size_t> perPattern;
  for (const auto& p : r.music.patterns) {
    std::size_t n = 0;
    for (const auto& ev : p.events) n += std::max<std::size_t>(1, ev.notes.size());
    perPattern.push_back(n);
  }
  for (const auto& t : r.music.tracks)
    for (const auto& step : t.song) count += perPattern[step.pattern] * static_cast<std::size_t>(std::max(0, step.repeat));
  return count;
}

Buffer render(const Recipe& r) {
  const auto ps = placements(r);
  const double seconds = lengthFor(r, ps);
  const std::size_t frames = static_cast<std::size_t>(std::llround(seconds * r.rate));
  Stereo mix(frames);

  std::size_t dropped = 0;
  for (const auto& p : ps) {
    const std::size_t start = static_cast<std::size_t>(std::llround(p.time * r.rate));
    // A start beyond the end is skipped even in a loop; only the samples of a voice that began in
    // time wrap round.
    if (frames == 0 || start >= frames) {
      ++dropped;
      continue;
    }
    Voice shifted;
    const Voice* voice = p.voice;
    // The shift goes into a private copy because the recipe is const and other repeats share the
    // voice. Detune takes hundredths of a semitone, so a shift of -2 adds -200.
    if (p.shift != 0.0) {
      shifted = *p.voice;
      for (auto& o : shifted.oscs) o.detune += p.shift * 100.0;
      voice = &shifted;
    }
    const Mono v = renderVoice(*voice, p.freq, p.gate, r.rate, p.seed);
    // Balance pan: the centre keeps full level on both sides, so a mono downmix is unchanged.
    const float gl = static_cast<float>(p.gain * std::min(1.0, 1.0 - p.pan));
    // Pan 0.5 gives left 0.5 and right 1; pan -1 gives left 1 and right 0. Panning only ever
    // lowers the far side as long as pan stays within -1..1.
    const float gr = static_cast<float>(p.gain * std::min(1.0, 1.0 + p.pan));
    for (std::size_t i = 0; i < v.size(); ++i) {
      std::size_t at = start + i;
      if (at >= frames) {
        if (!r.loop) break;
        // With 1000 frames and a start at 900, sample 250 goes to frame 150. The modulo also
        // covers a tail longer than the whole loop.
        at %= frames;  // a loop's tails wrap round into its start
      }
      mix.left[at] += v[i] * gl;
      mix.right[at] += v[i] * gr;
    }
  }
  if (dropped > 0) engine::logLine(r.file, ": ", dropped, " voices start after the end (", seconds, " s) and are left out");

  if (frames > 0) {
    if (r.loop) masterChainLooped(r, mix);
    else masterChain(r, mix);
  }

  Buffer out;
  out.rate = r.rate;
  out.channels = r.channels;
  out.samples.resize(frames * static_cast<std::size_t>(r.channels));
  for (std::size_t i = 0; i < frames; ++i) {
    if (r.channels == 1) {
      // Averaging keeps a centred voice at its own level: both sides carry it in full, and half of
      // their sum is the same value again.
      out.samples[i] = 0.5f * (mix.left[i] + mix.right[i]);
    } else {
      out.samples[2 * i] = mix.left[i];
      out.samples[2 * i + 1] = mix.right[i];
    }
  }

  // A loop is never faded, as that would put a dip at its seam. Fading before the peak search
  // means normalising measures what is actually heard.
  if (!r.loop && r.fade > 0.0) {
    const std::size_t n = std::min(frames, static_cast<std::size_t>(r.fade * r.rate));
    for (std::size_t i = 0; i < n; ++i) {
      // Counts backwards from the end: with n = 4 the last frame gets 0 and the ones before it
      // 0.25, 0.5 and 0.75.
      const float g = static_cast<float>(i) / static_cast<float>(n);  // reaches 0 on the last frame
      for (int c = 0; c < r.channels; ++c) out.samples[(frames - 1 - i) * r.channels + c] *= g;
    }
  }

  // Every stage is stable for checked input; this only keeps a slip from reaching the encoder.
  std::size_t broken = 0;
  // Must run before the peak search, where a single infinity would make the normalising scale
  // zero.
  for (auto& s : out.samples) {
    if (!std::isfinite(s)) {
      s = 0.0f;
      ++broken;
    }
  }
  if (broken > 0) engine::logLine(r.file, ": ", broken, " samples were not numbers and were silenced");

  float peak = 0.0f;
  for (float s : out.samples) peak = std::max(peak, std::fabs(s));
  // Returning here also keeps the division by peak below from dividing by zero.
  if (peak == 0.0f) {
    if (frames > 0) engine::logLine(r.file, ": the recipe renders silence");
    return out;
  }
  if (r.normalise) {
    // Works in both directions, raising quiet renders as well as lowering loud ones. A target of
    // -20 dB is 0.1, so a peak of 0.5 gives a scale of 0.2.
    const float scale = static_cast<float>(std::pow(10.0, r.peakDb / 20.0)) / peak;
    for (auto& s : out.samples) s *= scale;
  } else if (peak > 1.0f) {
    std::size_t clipped = 0;
    for (auto& s : out.samples) {
      if (std::fabs(s) > 1.0f) ++clipped;
      s = std::clamp(s, -1.0f, 1.0f);
    }
    engine::logLine(r.file, ": ", clipped, " samples clipped (peak ", peak, "); lower the gains or turn on normalise");
  }
  return out;
}

}  // namespace soundgen
