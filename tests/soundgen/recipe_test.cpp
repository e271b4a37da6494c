// Recipe reading: defaults that depend on the content, and bad recipes that must fail with the
// file, line and reason.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "sound_check.h"
#include "tools/soundgen/recipe_parse.h"

namespace soundgen {
namespace {

TEST(RecipeDefaults, EffectsAreMonoMusicIsStereo) {
  Recipe fx = test::mustParse("layers:\n  - osc: sine\n");
  EXPECT_EQ(fx.rate, 44100);
  EXPECT_EQ(fx.channels, 1);
  EXPECT_EQ(fx.bitrate, 96);
  EXPECT_FALSE(fx.loop);

  Recipe music = test::mustParse(
      "tempo: 90\ntime: 3/4\nloop: true\n"
      "instruments:\n  lead: {osc: saw, gate: 0.5}\n  block: {drum: woodblock, tune: 2}\n"
      "patterns:\n  a: {notes: 'C4 4, E4 4', bars: 1}\n  beat: {grid: 'x.x.x.', step: 8}\n"
      "tracks:\n  - {instrument: lead, song: a a*2, pan: -0.5}\n"
      "  - {instrument: block, song: [beat, {pattern: beat, repeat: 2, transpose: 3}]}\n");
  // Having tracks is what switches the defaults to stereo and 128 kbps; the recipe sets neither.
  EXPECT_EQ(music.channels, 2);
  EXPECT_EQ(music.bitrate, 128);
  EXPECT_EQ(music.music.beatsPerBar, 3);
  ASSERT_EQ(music.music.patterns.size(), 2u);
  // The notes fill 2 beats, and one bar of 3/4 has 3.
  EXPECT_DOUBLE_EQ(music.music.patterns[0].beats, 3.0);  // padded to the bar
  ASSERT_EQ(music.music.tracks.size(), 2u);
  ASSERT_EQ(music.music.tracks[0].song.size(), 2u);
  EXPECT_EQ(music.music.tracks[0].song[1].repeat, 2);
  EXPECT_EQ(music.music.tracks[1].song[1].transpose, 3);
  // Nothing in the recipe asks for this; it follows from the instrument being a drum.
  EXPECT_TRUE(music.music.instruments[1].oneShot);
  // Both tracks last 9 beats. Pattern a is 3 beats, played once and then twice; the grid has 6
  // steps of half a beat, also 3 beats, and is played 1 + 2 times. At 90 bpm that is 6 seconds.
  EXPECT_DOUBLE_EQ(songSeconds(music.music), 9 * 60.0 / 90.0);
}

TEST(RecipeErrors, FailWithFileLineAndReason) {
  struct Case {
    const char* name;
    const char* yaml;
    int line;
    const char* says;
  } cases[] = {
      {"unknown oscillator", "layers:\n  - osc: {wave: sinus}\n", 2, "unknown oscillator 'sinus'"},
      {"unknown oscillator short form", "layers:\n  - gain: 1\n    osc: [sine, squeak]\n", 3, "unknown oscillator 'squeak'"},
      {"negative length", "length: 0.5\nlayers:\n  - osc: sine\n    length: -1\n", 4, "'length' must be more than 0"},
      {"negative total length", "length: -2\nlayers:\n  - osc: sine\n", 1, "'length' must be more than 0"},
      {"bad note name", "instruments:\n  a: {osc: sine}\npatterns:\n  p: 'C4 4, H4 4'\ntracks:\n  - {instrument: a, song: p}\n",
       4, "bad note name 'H4'"},
      {"bad note on a later line of a block", "instruments:\n  a: {osc: sine}\npatterns:\n  p: |\n    C4 4, D4 4\n    E4 4, X9 4\n"
       "tracks:\n  - {instrument: a, song: p}\n", 6, "bad note name 'X9'"},
      {"misspelt key", "layers:\n  - osc: sine\n    lenght: 1\n", 3, "unknown key 'lenght'"},
      {"not a number", "layers:\n  - osc: sine\n    gain: loud\n", 3, "'gain' must be a number"},
      {"unknown filter", "layers:\n  - osc: sine\n    filter: {type: lowpas, cutoff: 100}\n", 3, "unknown filter 'lowpas'"},
      {"unknown instrument", "instruments:\n  a: {osc: sine}\npatterns:\n  p: 'C4 4'\ntracks:\n  - instrument: b\n    song: p\n",
       6, "unknown instrument 'b'"},
      {"unknown pattern", "instruments:\n  a: {osc: sine}\npatterns:\n  p: 'C4 4'\ntracks:\n  - instrument: a\n    song: p q\n",
       7, "unknown pattern 'q'"},
      {"pattern longer than its bars", "instruments:\n  a: {osc: sine}\npatterns:\n  p: {notes: 'C4 1, C4 4', bars: 1}\n"
       "tracks:\n  - {instrument: a, song: p}\n", 4, "5 beats long"},
      {"bitrate too low for the info tag", "channels: 2\nbitrate: 56\nlayers:\n  - osc: sine\n", 2, "use at least 64"},
      {"bitrate the format lacks", "bitrate: 100\nlayers:\n  - osc: sine\n", 1, "'bitrate' at 44100 Hz must be one of"},
      {"sweep without its time", "layers:\n  - osc: {wave: sine, freq: {from: 100, to: 50}}\n", 2, "needs from, to and time"},
      {"points going back in time", "layers:\n  - osc: sine\n    env: [[0, 0], [0.2, 1], [0.1, 0]]\n", 3, "must not go back"},
      {"loop with nothing to measure", "loop: true\nlayers:\n  - osc: sine\n", 1, "needs 'length'"},
      {"nothing to play", "rate: 44100\n", 1, "needs 'layers' or 'tracks'"},
      {"broken yaml", "layers:\n  - osc: {wave: sine\n", 3, "end of map flow"},
      {"far too long", "layers:\n  - osc: sine\n    length: 500\n    repeat: {count: 3, every: 200}\n", 1, "limit is 600 s"},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so the log check below cannot be met by an earlier recipe's
    // message.
    engine::LogCapture log;
    RecipeResult r = parseRecipe(c.yaml, "bad.yaml");
    EXPECT_FALSE(r.recipe.has_value()) << c.name;
    const std::string where = "bad.yaml:" + std::to_string(c.line) + ":";
    EXPECT_EQ(r.error.rfind(where, 0), 0u) << c.name << ": " << r.error;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << c.name << ": " << r.error;
    // The log must carry the same full text that the caller receives, position included.
    EXPECT_TRUE(log.contains(r.error)) << c.name;
  }
}

TEST(RecipeErrors, MissingFileIsReported) {
  engine::LogCapture log;
  RecipeResult r = loadRecipe("/nonexistent/recipe.yaml");
  EXPECT_FALSE(r.recipe.has_value());
  // An unreadable file has no line to blame, so the reason follows the path directly.
  EXPECT_TRUE(log.contains("/nonexistent/recipe.yaml: cannot open"));
}

}  // namespace
}  // namespace soundgen
