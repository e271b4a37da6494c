#include "game/LevelRef.h"

LevelRef::LevelRef(std::string levelTag) : _levelTag(std::move(levelTag)) {}
