// Readers inside the game: the level, sound and hint tables, the services' answers (the
// recommendation list and the redemption answer) and the play-script language.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/storage/value.h"
#include "fuzz/entries.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "game/utils/TovuSDKConfig.h"
#include "game/view/GameSelect.h"
#include "script/ScriptParser.h"
#include "sdk/ScriptedExtension.h"
#include "sdk/TovuSDK.h"

namespace fuzz {
namespace {


class FuzzLevel : public LevelRef {
 public:
  FuzzLevel() : LevelRef("GameSceneFuzz") {}
  // What initData() takes from the asset store once a level has loaded.
  void useTables(engine::XmlDoc sound, engine::XmlDoc tips) {
    _soundConfig = std::move(sound);
    _tipsConfig = std::move(tips);
  }
};

// The services as the game sees them after start-up: a scripted extension that answers
// "not in review", a store in a scratch folder.
sdk::ScriptedExtension& services() {
  static sdk::ScriptedExtension* ext = [] {
    Game::openStore(scratchFolder("services").string());
    auto e = std::make_unique<sdk::ScriptedExtension>();
    sdk::ScriptedExtension* raw = e.get();
    raw->answer("isReview", false);
    raw->answer("getOnlineString", "isPushGames", "true");
    TovuSDK::useExtension(std::move(e));
    TovuSDKConfig::onInit();
    return raw;
  }();
  return *ext;
}

}  // namespace

// The same document is read as the catalogue, as a sound table and as a hint table.
int tables(const uint8_t* data, size_t size) {
  auto doc = std::make_shared<pugi::xml_document>();
  if (!doc->load_buffer(data, size)) return 0;  // as the asset loader parses them
  Game::initLevelConfig(doc);
  const int count = Game::getLevelCount();
  for (int i = -1; i <= std::min(count, 64); ++i) {
    const std::optional<std::string> cls = Game::getLevelNameFormIndex(i);
    if (!cls) continue;
    if (Game::getLevelIndex(*cls) < 0) broken("tables", "a listed level has no index");
    Game::getLevelName(*cls);
    Game::getLevelData(*cls, "id");
  }
  Game::initLevelConfig(nullptr);

  auto level = std::make_shared<FuzzLevel>();
  level->useTables(doc, doc);
  int rows = 0;
  for (pugi::xml_node row : doc->document_element().children()) {
    if (++rows > 256) break;
    const std::string sound = row.attribute("sound").value();
    LevelRef::sharedSoundNumber(sound);
    LevelRef::soundAssetName(sound);
    level->getSoundConfig(rows);
    level->setTips(row.attribute("id").value());
    level->tipsString();
    level->tipsIsRight();
  }
  level->useTables(nullptr, nullptr);
  return 0;
}

// The input is delivered as a redemption answer and read as the recommendation list.
int servicesJson(const uint8_t* data, size_t size) {
  sdk::ScriptedExtension& ext = services();
  const std::string text(reinterpret_cast<const char*>(data), size);
  ext.notify("exchange", text);
  TovuSDK::pump();
  Game::_tips.reset();  // the toast it asked for

  TovuSDKConfig::_recommandData = text;
  auto select = std::make_shared<GameSelect>();
  select->onInit();
  select->dispose();
  TovuSDKConfig::_recommandData.reset();
  ext.clearCalls();  // the recorded calls would otherwise grow with every input
  return 0;
}

int playScript(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<script::Command> commands;
  script::ParseError error;
  if (!script::parseScript(text, &commands, &error)) return 0;
  for (const script::Command& c : commands) {
    for (size_t i = 0; i < c.args.size(); ++i) {
      script::parseNumber(c.args[i]);
      script::parseInteger(c.args[i]);
      script::parseSeconds(c.args[i]);
      script::parseExtValue(c.args[i]);
      std::string why;
      if (std::optional<engine::Value> v = script::parseStoreValue(c.args, i, &why)) script::describeValue(*v);
    }
  }
  return 0;
}

}  // namespace fuzz
