/*
 * Walks each track's song steps with a running beat position and converts beats to seconds only
 * when a note is emitted. Tracks all start at beat 0 and come out one after another, so the list
 * is not in time order across tracks. Pattern and instrument indices are used unchecked and must
 * be valid.
 */
#include "tools/soundgen/sequencer.h"

#include <algorithm>

namespace soundgen {

double trackBeats(const Music& music, const Track& track) {
  double beats = 0.0;
  for (const auto& step : track.song) beats += music.patterns[step.pattern].beats * step.repeat;
  return beats;
}

double songSeconds(const Music& music) {
  double beats = 0.0;
  for (const auto& t : music.tracks) beats = std::max(beats, trackBeats(music, t));
  return beats * music.beatSeconds();
}

std::vector<ScheduledNote> schedule(const Music& music) {
  std::vector<ScheduledNote> out;
  const double spb = music.beatSeconds();
  for (std::size_t ti = 0; ti < music.tracks.size(); ++ti) {
    const Track& track = music.tracks[ti];
    const Instrument& inst = music.instruments[track.instrument];
    double at = 0.0;
    for (const auto& step : track.song) {
      const Pattern& pat = music.patterns[step.pattern];
      for (int r = 0; r < step.repeat; ++r) {
        for (const auto& ev : pat.events) {
          ScheduledNote n;
          // At tempo 120 a beat lasts 0.5 s, so beat 1 in the second pass of a 4-beat pattern
          // falls at (4 + 1) * 0.5 = 2.5 s.
          n.time = (at + ev.beat) * spb;
          n.gate = inst.oneShot ? inst.voice.env.naturalGate() : ev.beats * spb * inst.gate;
          n.velocity = ev.velocity;
          n.track = static_cast<int>(ti);
          const int shift = track.transpose + step.transpose;
          // A hit without pitches plays the instrument's own note, still transposed by track and
          // step.
          if (ev.notes.empty()) {
            n.freq = noteFrequency(inst.note + shift);
            out.push_back(n);
          }
          for (int note : ev.notes) {
            n.freq = noteFrequency(note + shift);
            out.push_back(n);
          }
        }
        at += pat.beats;
      }
    }
  }
  return out;
}

}  // namespace soundgen
