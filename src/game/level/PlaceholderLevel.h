// Stands in for a level whose scene is not built yet: shows the level's name and offers a
// win and a loss, so every catalogue entry can be walked through.
#pragma once
#include "game/LevelRef.h"

class PlaceholderLevel : public LevelRef {
 public:
  explicit PlaceholderLevel(std::string tag) : LevelRef(std::move(tag)) {}
  const char* className() const override { return "PlaceholderLevel"; }
  void onInit() override;
};
