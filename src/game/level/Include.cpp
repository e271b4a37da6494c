/*
 * Builds the table of level classes from a fixed list of tags, filling gaps with PlaceholderLevel.
 */
#include "game/level/Include.h"

#include "game/level/PlaceholderLevel.h"

std::vector<const ClassInfo*> Include::CLASS;

const std::vector<std::string>& Include::tags() {
  static const std::vector<std::string> t = {
      "GameSceneWhiteTiger",   "GameSceneFourteen",  "GameSceneFireAndWater",      "GameSceneFlowerFairy",
      "GameSceneMoonBox",      "GameSceneWater",     "GameSceneNineteen",          "GameSceneDragon",
      "GameSceneNine",         "GameSceneShotSun",   "GameSceneSeventyTwoChanges", "GameSceneHelpMother",
      "GameSceneFixSky",       "GameSceneMadeMan",   "GameSceneViviparaGirl",      "GameSceneCowBoy",
      "GameSceneGumiho",       "GameSceneGreateWall", "GameSceneMoonFairy",        "GameSceneLotusLantern",
      "GameSceneBirth",        "GameSceneSevenFemaleCelestial", "GameSceneRedLine", "GameSceneVillageGod"};
  return t;
}

// Call it after static initialisation, when the level classes have registered themselves: a tag
// that gets a placeholder here keeps it, since a filled CLASS makes later calls return at once.
void Include::registerAll() {
  if (!CLASS.empty()) return;
  for (const auto& tag : tags()) {
    const std::string q = "game.level." + tag;
    const ClassInfo* c = ClassInfo::find(q);
    if (!c) c = &ClassInfo::add({tag, q, [tag] { return std::static_pointer_cast<ToolsRef>(std::make_shared<PlaceholderLevel>(tag)); }});
    // One entry is pushed per tag, so CLASS[i] belongs to tags()[i].
    CLASS.push_back(c);
  }
}
