// A parsed sound recipe: output format, one-shot layers and/or a sequenced song, master effects.
// Build one with parseRecipe() (recipe_parse.h) and turn it into samples with render() (render.h).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/soundgen/filter.h"
#include "tools/soundgen/reverb.h"
#include "tools/soundgen/sequencer.h"
#include "tools/soundgen/voice.h"

namespace soundgen {

// Plays a layer several times, each a little changed; jitter is random within +-amount.
struct Repeat {
  int count = 1;
  double every = 0.0;       // seconds between starts
  double gain = 1.0;        // gain multiplier per repeat
  double pitch = 0.0;       // semitones added per repeat
  double jitterTime = 0.0;  // seconds
  double jitterPitch = 0.0; // semitones
  double jitterGain = 0.0;  // fraction of the gain
};

struct Layer {
  Voice voice;
  double start = 0.0;
  std::optional<double> length;  // how long the voice is held; default: its envelope's own shape
  double gain = 1.0;
  double pan = 0.0;
  double noteFreq = 440.0;  // for oscillators without their own freq
  Repeat repeat;
};

struct MasterFx {
  std::vector<Filter> filters;
  std::optional<Echo> echo;
  std::optional<Reverb> reverb;
};

struct Recipe {
  std::string file;  // for messages
  int rate = 44100;
  int channels = 1;
  int bitrate = 96;
  std::optional<double> length;  // seconds; default: until every tail has died away (or the song's length for loops)
  bool normalise = true;
  double peakDb = -1.0;
  double fade = 0.005;  // seconds of fade-out at the very end of a one-shot sound
  bool loop = false;    // tails wrap round to the start so the sound repeats seamlessly
  std::uint64_t seed = 1;
  std::vector<Layer> layers;
  Music music;
  MasterFx master;
};

// Upper bounds that keep a mistaken recipe from eating all memory.
constexpr double kMaxSeconds = 600.0;
constexpr std::size_t kMaxVoices = 50000;

}  // namespace soundgen
