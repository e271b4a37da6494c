// Reads a YAML sound recipe (format in docs/soundgen.md). A bad recipe gives an error of the form
// "FILE:LINE:COLUMN: reason", which is also logged; nothing here throws.
//   RecipeResult r = loadRecipe("sounds/examples/click.yaml");
//   if (!r.recipe) return 1;          // r.error says where and why
//   Buffer b = render(*r.recipe);
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "tools/soundgen/recipe.h"

namespace soundgen {

struct RecipeResult {
  std::optional<Recipe> recipe;
  std::string error;
};

RecipeResult parseRecipe(std::string_view text, std::string_view file);
RecipeResult loadRecipe(const std::string& path);

}  // namespace soundgen
