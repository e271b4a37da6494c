// Turns a recipe into samples: layers and song mixed, master effects, DC removal, fade, normalise.
//   Buffer b = render(recipe);        // interleaved, recipe.channels wide, -1..1
//   double s = plannedSeconds(recipe);
#pragma once
#include "tools/soundgen/buffer.h"
#include "tools/soundgen/recipe.h"

namespace soundgen {

double plannedSeconds(const Recipe& recipe);
std::size_t voiceCount(const Recipe& recipe);
Buffer render(const Recipe& recipe);

}  // namespace soundgen
