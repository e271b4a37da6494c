/*
 * Builds a whole game for each launch and lets a script look into it through the game's static
 * members. build() and teardown() set and clear the hooks and the services around it. The queries
 * test game_ first, so without a running game they answer null, empty or default values.
 */
#include "script/GameHost.h"

#include "TovuGame.h"
#include "game/ClassInfo.h"
#include "game/Game.h"
#include "game/GameMain.h"
#include "game/LevelRef.h"
#include "game/utils/GameLoadingEffect.h"
#include "game/utils/GameTips.h"
#include "sdk/ScriptedExtension.h"
#include "sdk/TovuSDK.h"

namespace script {

GameHost::GameHost() = default;
GameHost::~GameHost() { teardown(); }

void GameHost::build(engine::App& app, const Launch& launch) {
  // A relaunch reaches this with the old game still alive; it must be gone before the static hooks
  // are set for the new one.
  teardown();
  // Every launch is a new process as far as the services are concerned.
  TovuSDK::resetForTests();
  booted_ = false;
  // Set before the game is constructed, so a boot that finishes early is still noticed.
  GameMain::onBooted = [this] { booted_ = true; };
  Game::clock = launch.clock;
  TovuGame::Options o;
  o.assetFolder = launch.assetFolder;
  o.storeFolder = launch.storeFolder;
  o.services = "scripted";
  o.audio = "record";
  o.lockstepLoading = true;
  o.onServices = launch.prepareServices;
  game_ = std::make_unique<TovuGame>(app, o);
}

void GameHost::teardown() {
  if (!game_) return;
  // The game goes while its clock and services are still in place. Clearing onBooted afterwards
  // matters because the lambda holds this host's address.
  game_.reset();
  GameMain::onBooted = nullptr;
  Game::clock = nullptr;
  TovuSDK::resetForTests();
  booted_ = false;
}

std::string GameHost::defaultAssetFolder() const { return TovuGame::defaultAssetFolder(); }

engine::Value GameHost::saved(const std::string& key) { return game_ ? Game::read(key) : engine::Value(); }

engine::DisplayObject* GameHost::root() const { return game_ ? Game::root.get() : nullptr; }
const engine::DisplayObject* GameHost::curtainNode() const { return game_ ? Game::cloud.get() : nullptr; }
const engine::DisplayObject* GameHost::toastNode() const { return game_ ? Game::_tips.get() : nullptr; }

CurtainState GameHost::curtain() const {
  CurtainState s;
  if (!game_ || !Game::cloud || !Game::cloud->_curtainClip) return s;
  s.covering = Game::cloud->isOpen();
  s.idle = !Game::cloud->_curtainClip->isPlaying();
  return s;
}

std::optional<std::string> GameHost::toast() const {
  if (!game_ || !Game::_tips || !Game::_tips->onStage()) return std::nullopt;
  return Game::_tips->message();
}

std::string GameHost::startLevel(const std::string& tag) {
  if (!game_) return "the game is not running";
  if (!ClassInfo::find("game.level." + tag)) return "there is no level " + tag;
  Game::startGame(tag);
  return {};
}

bool GameHost::levelIsCurrent(const std::string& tag) const {
  auto level = game_ ? Game::level() : nullptr;
  return level && level->levelTag() == tag && level->onStage();
}

sdk::ScriptedExtension* GameHost::services() {
  if (!game_) return nullptr;
  // Null when the current extension is of another type.
  return dynamic_cast<sdk::ScriptedExtension*>(&TovuSDK::extension());
}

}  // namespace script
