// The level class registry: every catalogue tag constructs under "game.level." + tag.
#pragma once
#include <string>
#include <vector>

#include "game/ClassInfo.h"

class Include {
 public:
  // The 24 catalogue tags, in catalogue order.
  static const std::vector<std::string>& tags();
  // Registers every level class (levels not built yet get a stand-in level of that tag).
  static void registerAll();
  static std::vector<const ClassInfo*> CLASS;
};
