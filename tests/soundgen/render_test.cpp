// Whole renders: length, determinism, levels, loops and the shipped examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/core/log.h"
#include "sound_check.h"
#include "tools/soundgen/analyse.h"
#include "tools/soundgen/mp3.h"
#include "tools/soundgen/render.h"

namespace soundgen {
namespace {

using test::mustParse;

TEST(RenderLength, MatchesTheRecipe) {
  struct Case {
    const char* name;
    const char* yaml;
    double seconds;
  } cases[] = {
      {"explicit length", "length: 0.5\nlayers:\n  - osc: sine\n", 0.5},
      {"start plus breakpoint envelope", "layers:\n  - osc: sine\n    start: 0.2\n    env: [[0, 0], [0.01, 1], [0.3, 0]]\n", 0.5},
      {"percussive adsr", "layers:\n  - osc: sine\n    env: {attack: 0.01, decay: 0.1, release: 0.05}\n", 0.16},
      {"held note with echo tail",  // 10 repeats until -60 dB at feedback 0.5, plus one delay
       "layers:\n  - osc: sine\n    length: 0.3\n    env: {release: 0.1}\n    echo: {delay: 0.1, feedback: 0.5}\n", 1.5},
      {"repeats", "layers:\n  - osc: sine\n    length: 0.1\n    env: {attack: 0, release: 0}\n    repeat: {count: 3, every: 0.25}\n",
       0.6},
      {"low sample rate", "rate: 22050\nbitrate: 64\nlength: 1\nlayers:\n  - osc: sine\n", 1.0},
      {"music loop is its song", "tempo: 120\nloop: true\ninstruments:\n  a: {osc: sine, env: {release: 1}}\n"
       "patterns:\n  p: {notes: 'C4 4, r 2', bars: 2}\ntracks:\n  - {instrument: a, song: p}\n", 4.0},
      {"jingle keeps its release", "tempo: 120\ninstruments:\n  a: {osc: sine, env: {release: 0.5}}\n"
       "patterns:\n  p: 'C4 4'\ntracks:\n  - {instrument: a, song: p}\n", 1.0},
  };
  for (const auto& c : cases) {
    Recipe r = mustParse(c.yaml);
    EXPECT_NEAR(plannedSeconds(r), c.seconds, 1e-9) << c.name;
    Buffer b = render(r);
    EXPECT_EQ(b.frames(), static_cast<std::size_t>(std::llround(c.seconds * r.rate))) << c.name;
    EXPECT_EQ(b.channels, r.channels) << c.name;
  }
}

constexpr const char* kBusyRecipe =
    "seed: 5\npeak: -1\nlayers:\n"
    "  - osc: [noise, {wave: saw, freq: {from: 80, to: 900, time: 0.4}, gain: 3}]\n"
    "    length: 0.4\n    gain: 4\n    distort: {drive: 8}\n    crush: {bits: 6, rate: 8000}\n"
    "    repeat: {count: 4, every: 0.1, pitch: 2, jitter: {time: 0.02, pitch: 1, gain: 0.3}}\n"
    "master:\n  echo: {delay: 0.12, feedback: 0.5, mix: 0.8}\n  reverb: {room: 0.8, mix: 0.6}\n";

TEST(RenderOutput, SameRecipeSameBytes) {
  Recipe r = mustParse(kBusyRecipe);
  auto a = encodeMp3(render(r), r.bitrate);
  auto b = encodeMp3(render(mustParse(kBusyRecipe)), r.bitrate);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(*a == *b);
  // The seed really drives the noise and jitter.
  std::string reseeded = kBusyRecipe;
  reseeded.replace(reseeded.find("seed: 5"), 7, "seed: 6");
  EXPECT_NE(render(mustParse(reseeded)).samples, render(r).samples);
}

TEST(RenderOutput, NormaliseHitsThePeakWithoutClipping) {
  for (double peak : {-1.0, -6.0, 0.0}) {
    std::string yaml = kBusyRecipe;
    yaml.replace(yaml.find("peak: -1"), 8, "peak: " + std::to_string(peak));
    Stats s = analyse(render(mustParse(yaml)));
    EXPECT_NEAR(s.peakDb, peak, 0.01) << peak;
    EXPECT_LT(s.peak, 1.0 + 1e-6) << peak;
    EXPECT_LT(std::fabs(s.dc), 0.01) << peak;
  }
  // Without normalise a hot mix is clamped, and the log says so.
  engine::LogCapture log;
  std::string hot = kBusyRecipe;
  hot.replace(hot.find("peak: -1"), 8, "normalise: false");
  Stats s = analyse(render(mustParse(hot)));
  EXPECT_LE(s.peak, 1.0);
  EXPECT_TRUE(log.contains("samples clipped"));
}

TEST(RenderOutput, OneShotEndsAtSilence) {
  // Cut mid-tone by an explicit length: the fade keeps the last sample from clicking.
  Buffer b = render(mustParse("length: 0.2\nlayers:\n  - osc: square\n    length: 1\n"));
  EXPECT_LT(std::fabs(b.samples.back()), 1e-6);
  EXPECT_GT(analyse(b).peak, 0.8);
}

TEST(RenderLoop, TailsWrapIntoTheStart) {
  // A long note on the last beat and a master echo: both must be heard at the loop start, and
  // the jump from the last sample back to the first must be no bigger than any other step.
  Recipe r = mustParse(
      "tempo: 120\nloop: true\ninstruments:\n  a: {osc: triangle, env: {attack: 0.01, release: 0.8}}\n"
      "patterns:\n  p: 'r 2., C5 4'\ntracks:\n  - {instrument: a, song: p}\n"
      "master:\n  echo: {delay: 0.25, feedback: 0.5, mix: 0.5}\n");
  Buffer b = render(r);
  ASSERT_EQ(b.frames(), static_cast<std::size_t>(2 * r.rate));
  const auto left = test::channel(b, 0);
  EXPECT_GT(test::rms(left, 0, r.rate / 10), 0.05);
  float maxStep = 0.0f;
  for (std::size_t i = 1; i < left.size(); ++i) maxStep = std::max(maxStep, std::fabs(left[i] - left[i - 1]));
  EXPECT_LE(std::fabs(left.front() - left.back()), maxStep * 1.01f);
}

TEST(RenderLoop, NotesPastAnExplicitLengthAreDroppedAndLogged) {
  engine::LogCapture log;
  Recipe r = mustParse(
      "tempo: 120\nloop: true\nlength: 1\ninstruments:\n  a: {osc: sine}\n"
      "patterns:\n  p: 'C4 4, D4 4, E4 4, F4 4'\ntracks:\n  - {instrument: a, song: p}\n");
  EXPECT_EQ(render(r).frames(), static_cast<std::size_t>(r.rate));
  EXPECT_TRUE(log.contains("2 voices start after the end"));
}

// Every shipped example must render cleanly: full level, no clipping or offset, one-shots ending
// in silence, loops that join up. The named ones also have a known length and width.
TEST(Examples, RenderCleanly) {
  struct Expect {
    double minSeconds, maxSeconds;
    int channels;
  };
  const std::map<std::string, Expect> known = {
      {"click.yaml", {0.02, 0.15, 1}},
      {"boing.yaml", {0.3, 1.5, 1}},
      {"explosion.yaml", {1.0, 6.0, 1}},
      {"tune.yaml", {20.0, 20.0, 2}},
  };
  std::size_t seenKnown = 0;
  const std::filesystem::path dir = std::filesystem::path(TOVU_SOURCE_DIR) / "sounds" / "examples";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".yaml") continue;
    const std::string file = entry.path().filename().string();
    RecipeResult parsed = loadRecipe(entry.path().string());
    ASSERT_TRUE(parsed.recipe.has_value()) << parsed.error;
    Buffer b = render(*parsed.recipe);
    Stats s = analyse(b);
    if (auto k = known.find(file); k != known.end()) {
      ++seenKnown;
      EXPECT_GE(s.seconds, k->second.minSeconds - 1e-9) << file;
      EXPECT_LE(s.seconds, k->second.maxSeconds + 1e-9) << file;
      EXPECT_EQ(b.channels, k->second.channels) << file;
    }
    EXPECT_EQ(s.clipped, 0u) << file;
    EXPECT_NEAR(s.peakDb, parsed.recipe->peakDb, 0.01) << file;
    EXPECT_LT(std::fabs(s.dc), 2e-3) << file;
    if (!parsed.recipe->loop) {
      EXPECT_LT(s.edgeEnd, 0.01) << file;
      continue;
    }
    // A loop must join up: the step from its end back to its start is like any other step, and
    // the MP3 decodes to exactly the loop length so a player can repeat it without a gap.
    for (int ch = 0; ch < b.channels; ++ch) {
      const auto x = test::channel(b, ch);
      float maxStep = 0.0f;
      for (std::size_t i = 1; i < x.size(); ++i) maxStep = std::max(maxStep, std::fabs(x[i] - x[i - 1]));
      EXPECT_LE(std::fabs(x.front() - x.back()), maxStep) << file;
    }
    auto mp3 = encodeMp3(b, parsed.recipe->bitrate);
    ASSERT_TRUE(mp3.has_value()) << file;
    EXPECT_EQ(test::decodeMp3(*mp3).frames(), b.frames()) << file;
  }
  EXPECT_EQ(seenKnown, known.size());
}

// Recipes in the documentation must keep working as the format grows.
TEST(Examples, DocumentedRecipesRender) {
  std::ifstream in(std::string(TOVU_SOURCE_DIR) + "/docs/soundgen.md");
  ASSERT_TRUE(in.good());
  std::string line, block;
  bool inside = false;
  int count = 0, lineNo = 0, blockLine = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!inside && line == "```yaml") {
      inside = true;
      block.clear();
      blockLine = lineNo + 1;
    } else if (inside && line == "```") {
      inside = false;
      if (block.rfind("title:", 0) != 0) continue;
      ++count;
      RecipeResult r = parseRecipe(block, "docs/soundgen.md@" + std::to_string(blockLine));
      ASSERT_TRUE(r.recipe.has_value()) << r.error;
      Stats s = analyse(render(*r.recipe));
      EXPECT_EQ(s.clipped, 0u) << "block at line " << blockLine;
      EXPECT_NEAR(s.peakDb, r.recipe->peakDb, 0.01) << "block at line " << blockLine;
    } else if (inside) {
      block += line + "\n";
    }
  }
  EXPECT_GE(count, 10);
}

}  // namespace
}  // namespace soundgen
