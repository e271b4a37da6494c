// The music sequencer: instruments, patterns and tracks turned into timed notes.
//   Music m;  m.tempo = 96;  ... fill instruments, patterns, tracks ...
//   for (const ScheduledNote& n : schedule(m)) ...   // seconds, Hz, velocity
//   songSeconds(m);                                  // length of the longest track
// Tempo counts quarter notes per minute; a bar holds beatsPerBar notes of 1/beatUnit.
#pragma once
#include <string>
#include <vector>

#include "tools/soundgen/notes.h"
#include "tools/soundgen/voice.h"

namespace soundgen {

struct Instrument {
  std::string name;
  Voice voice;
  double gate = 1.0;    // fraction of the written note length the note is held
  bool oneShot = false; // ignore note lengths: every hit plays its whole envelope (drums)
  int note = 60;        // pitch used for hits written as 'x' or in grids
};

struct Pattern {
  std::string name;
  std::vector<NoteEvent> events;
  double beats = 0.0;
};

struct SongStep {
  int pattern = 0;
  int repeat = 1;
  int transpose = 0;
};

struct Track {
  std::string name;
  int instrument = 0;
  double gain = 1.0;
  double pan = 0.0;  // -1 left .. 1 right
  int transpose = 0;
  std::vector<SongStep> song;
};

struct Music {
  double tempo = 120.0;
  int beatsPerBar = 4;
  int beatUnit = 4;
  std::vector<Instrument> instruments;
  std::vector<Pattern> patterns;
  std::vector<Track> tracks;

  double beatSeconds() const { return 60.0 / tempo; }
  double barBeats() const { return beatsPerBar * 4.0 / beatUnit; }
};

struct ScheduledNote {
  double time = 0.0;  // seconds from the start of the song
  double gate = 0.0;  // seconds held
  double freq = 0.0;
  double velocity = 1.0;
  int track = 0;
};

double trackBeats(const Music& music, const Track& track);
double songSeconds(const Music& music);
std::vector<ScheduledNote> schedule(const Music& music);

}  // namespace soundgen
