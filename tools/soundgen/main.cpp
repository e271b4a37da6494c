// soundgen: renders a YAML sound recipe to MP3 (and optionally WAV), or reports on it.
//   soundgen RECIPE.yaml OUT.mp3 [--wav OUT.wav] [--info]
//   soundgen RECIPE.yaml --info
// Exit codes: 0 done, 1 bad recipe, 2 bad command line, 3 encoding or writing failed.
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "tools/soundgen/analyse.h"
#include "tools/soundgen/mp3.h"
#include "tools/soundgen/output.h"
#include "tools/soundgen/recipe_parse.h"
#include "tools/soundgen/render.h"
#include "tools/soundgen/wav.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: soundgen RECIPE.yaml [OUT.mp3] [--wav OUT.wav] [--info]\n"
               "  renders the recipe; --info prints its duration and levels\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string recipePath, mp3Path, wavPath;
  bool info = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--info") {
      info = true;
    } else if (a == "--wav") {
      if (i + 1 >= argc) return usage();
      wavPath = argv[++i];
    } else if (a == "-h" || a == "--help") {
      usage();
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "soundgen: unknown option %s\n", argv[i]);
      return usage();
    } else if (recipePath.empty()) {
      recipePath = a;
    } else if (mp3Path.empty()) {
      mp3Path = a;
    } else {
      return usage();
    }
  }
  if (recipePath.empty() || (mp3Path.empty() && wavPath.empty() && !info)) return usage();

  soundgen::RecipeResult parsed = soundgen::loadRecipe(recipePath);
  if (!parsed.recipe) return 1;  // already logged with file and line
  const soundgen::Recipe& recipe = *parsed.recipe;
  const soundgen::Buffer buffer = soundgen::render(recipe);

  if (info) std::printf("%s: %s\n", recipePath.c_str(), soundgen::describe(soundgen::analyse(buffer), buffer).c_str());
  if (!wavPath.empty() && !soundgen::writeFileAtomic(wavPath, soundgen::encodeWav(buffer))) return 3;
  if (!mp3Path.empty()) {
    auto mp3 = soundgen::encodeMp3(buffer, recipe.bitrate);
    if (!mp3 || !soundgen::writeFileAtomic(mp3Path, *mp3)) return 3;
  }
  return 0;
}
