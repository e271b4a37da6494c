// The game's rendered sounds as the player gets them: every MP3 the build puts in the asset
// folder decodes to its recipe's length, is cleanly levelled, and loops join up; the shared set,
// the UI sounds, the music and the shared-sound table are all there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/audio/decode.h"
#include "engine/audio/sound.h"
#include "tests/sounds/measure.h"
#include "tools/soundgen/recipe_parse.h"
#include "tools/soundgen/render.h"

namespace {

namespace fs = std::filesystem;
using sounds_test::monoOf;

const fs::path kBinary = TOVU_BINARY_DIR;
const fs::path kAssets = kBinary / "assets";
constexpr int kSharedSounds = 41;

struct Rendered {
  std::string file;  // inside the asset folder, e.g. "UISound/click.mp3"
  std::string recipePath;
  std::optional<soundgen::Recipe> recipe;
  std::shared_ptr<engine::Sound> sound;
  std::string why;  // why the recipe or the file could not be read
};

std::vector<std::uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Everything the build rendered (the list tovu_sounds writes at configure time), read and
// decoded once for all the tests.
const std::vector<Rendered>& rendered() {
  static const std::vector<Rendered> all = [] {
    std::vector<Rendered> out;
    std::ifstream list(kBinary / "sound_recipes.txt");
    std::string line;
    while (std::getline(list, line)) {
      const auto tab = line.find('\t');
      if (tab == std::string::npos) continue;
      Rendered r;
      r.file = line.substr(0, tab);
      r.recipePath = line.substr(tab + 1);
      soundgen::RecipeResult parsed = soundgen::loadRecipe(r.recipePath);
      r.recipe = parsed.recipe;
      if (!r.recipe) r.why = parsed.error;
      const auto bytes = readBytes(kAssets / r.file);
      if (bytes.empty()) r.why = "missing or empty in the asset folder";
      else if (r.recipe) r.sound = engine::decodeSound(bytes.data(), bytes.size(), r.file, &r.why);
      out.push_back(std::move(r));
    }
    return out;
  }();
  return all;
}

const Rendered* find(const std::string& file) {
  for (const auto& r : rendered())
    if (r.file == file) return &r;
  return nullptr;
}

bool shared(const Rendered& r) { return r.file.rfind("CommonSound/", 0) == 0; }

TEST(GameSounds, EveryNeededFileIsRendered) {
  std::vector<std::string> needed;
  for (int k = 0; k < kSharedSounds; ++k) needed.push_back("CommonSound/common_sound_" + std::to_string(k) + ".mp3");
  for (const char* ui : {"click", "win", "over", "message"}) needed.push_back(std::string("UISound/") + ui + ".mp3");
  for (const char* music : {"Game", "About"}) needed.push_back(std::string("BGSound/") + music + ".mp3");
  ASSERT_FALSE(rendered().empty()) << "no sound list at " << kBinary / "sound_recipes.txt";
  for (const auto& file : needed) {
    const Rendered* r = find(file);
    ASSERT_NE(r, nullptr) << file << " has no recipe";
    EXPECT_NE(r->sound, nullptr) << file << ": " << r->why;
  }
}

TEST(GameSounds, NoFileWithoutARecipe) {
  // A renamed or deleted recipe must not leave its old MP3 behind in the asset folder.
  ASSERT_TRUE(fs::is_directory(kAssets));
  for (const auto& entry : fs::recursive_directory_iterator(kAssets)) {
    if (entry.path().extension() != ".mp3") continue;
    const std::string file = entry.path().lexically_relative(kAssets).generic_string();
    EXPECT_NE(find(file), nullptr) << file << " is in the asset folder but no recipe makes it";
  }
}

TEST(GameSounds, EachFileIsAsLongAsItsRecipe) {
  // The encoder's gapless tag lets the decoder drop its delay and padding exactly; without it a
  // file comes out at least a thousand frames long. The slack covers resampling of other rates.
  constexpr double kSlackFrames = 2.0;
  for (const auto& r : rendered()) {
    ASSERT_TRUE(r.recipe.has_value()) << r.recipePath << ": " << r.why;
    ASSERT_NE(r.sound, nullptr) << r.file << ": " << r.why;
    const double planned = soundgen::plannedSeconds(*r.recipe) * engine::Sound::kRate;
    EXPECT_NEAR(static_cast<double>(r.sound->frames()), planned, kSlackFrames) << r.file;
  }
}

TEST(GameSounds, LevelsAreClean) {
  for (const auto& r : rendered()) {
    if (!r.sound || r.sound->frames() < 2) {
      ADD_FAILURE() << r.file << ": " << r.why;
      continue;
    }
    std::size_t clipped = 0;
    for (std::int16_t s : r.sound->samples()) clipped += (s >= 32767 || s <= -32767) ? 1 : 0;
    EXPECT_EQ(clipped, 0u) << r.file;
    const auto x = monoOf(*r.sound);
    double sum = 0.0;
    for (double v : x) sum += v;
    EXPECT_LT(std::fabs(sum / static_cast<double>(x.size())), 2e-3) << r.file << ": DC offset";
    if (!r.recipe->loop) {
      // A one-shot ends in silence, or stopping it clicks.
      EXPECT_LT(std::fabs(x.back()), 0.01) << r.file;
      continue;
    }
    // A loop joins up: the step from its last frame back to its first is no bigger than the
    // steps around it (25 ms either side), so repeating it does not click.
    const auto& s = r.sound->samples();
    const long frames = static_cast<long>(r.sound->frames()), near = engine::Sound::kRate / 40;
    for (int ch = 0; ch < engine::Sound::kChannels; ++ch) {
      auto at = [&](long i) { return static_cast<int>(s[2 * static_cast<std::size_t>((i % frames + frames) % frames) + ch]); };
      int around = 0;
      for (long i = -near; i <= near; ++i)
        if (i != 0) around = std::max(around, std::abs(at(i) - at(i - 1)));
      EXPECT_LE(std::abs(at(0) - at(-1)), around) << r.file << " channel " << ch;
    }
  }
}

TEST(GameSounds, SharedEffectsAreEquallyLoud) {
  // Levels play any of the shared effects next to each other; none may stand out or vanish.
  std::map<double, std::string> loudness;
  for (const auto& r : rendered())
    if (shared(r) && r.sound) loudness[sounds_test::shortTermLoudness(monoOf(*r.sound), engine::Sound::kRate)] = r.file;
  ASSERT_EQ(loudness.size(), static_cast<std::size_t>(kSharedSounds));
  const auto quietest = loudness.begin(), loudest = std::prev(loudness.end());
  EXPECT_LE(loudest->first - quietest->first, 6.0)
      << "quietest " << quietest->second << " " << quietest->first << " LUFS, loudest " << loudest->second << " "
      << loudest->first << " LUFS";
}

TEST(GameSounds, UiSoundsAndMusicFitTheirUse) {
  struct Use {
    const char* file;
    double minSeconds, maxSeconds;
    const char* why;
  };
  const Use uses[] = {
      {"UISound/message.mp3", 0.01, 1.0 / 15, "typed at 15 letters a second, each blip over before the next"},
      {"UISound/click.mp3", 0.01, 0.15, "a button tick"},
      {"UISound/win.mp3", 1.5, 2.5, "a short jingle"},
      {"UISound/over.mp3", 1.5, 2.0, "a short jingle"},
      {"BGSound/Game.mp3", 30.0, 45.0, "a menu loop long enough not to grate"},
      {"BGSound/About.mp3", 20.0, 30.0, "a calm loop"},
  };
  for (const auto& u : uses) {
    const Rendered* r = find(u.file);
    ASSERT_TRUE(r && r->sound) << u.file;
    EXPECT_GE(r->sound->lengthMs() / 1000.0, u.minSeconds) << u.file << ": " << u.why;
    EXPECT_LE(r->sound->lengthMs() / 1000.0, u.maxSeconds) << u.file << ": " << u.why;
  }
  EXPECT_TRUE(find("BGSound/Game.mp3")->recipe->loop);
  EXPECT_TRUE(find("BGSound/About.mp3")->recipe->loop);
}

TEST(SharedSoundTable, NamesEverySharedSoundInOrder) {
  const fs::path source = fs::path(TOVU_SOURCE_DIR) / "data" / "common_sound.xml";
  EXPECT_EQ(readBytes(source), readBytes(kAssets / "common_sound.xml")) << "the asset folder's copy is stale";
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_file(source.c_str());
  ASSERT_TRUE(parsed) << parsed.description();
  const pugi::xml_node root = doc.child("sound");
  ASSERT_TRUE(root);
  int n = 0;
  for (const pugi::xml_node item : root.children()) {
    ASSERT_STREQ(item.name(), "item");
    const std::string sound = item.attribute("sound").as_string();
    EXPECT_EQ(item.attribute("id").as_int(), n + 1);
    EXPECT_EQ(sound, "common_sound_" + std::to_string(n));
    EXPECT_STRNE(item.attribute("info").as_string(), "") << sound;
    EXPECT_NE(find("CommonSound/" + sound + ".mp3"), nullptr) << sound;
    ++n;
  }
  EXPECT_EQ(n, kSharedSounds);
}

}  // namespace
