/*
 * Boots the game: queues the common bundles and loose files, starts one load for them and, once it
 * reports 1, sets up the level catalogue and opens the home screen. First-run values, the removal
 * of the splash and the onBooted hook follow in that order. Triggered events that reach this node
 * play the click sound, and the back key is passed to the SDK's exit.
 */
#include "game/GameMain.h"

#include <string>
#include <vector>

#include "TovuGame.h"
#include "engine/platform/keys.h"
#include "game/Game.h"
#include "game/GameStart.h"
#include "game/utils/TovuSDKConfig.h"
#include "log.h"
#include "sdk/TovuSDK.h"

using namespace engine;

TOVU_REGISTER(GameMain, "game.GameMain")

std::function<void()> GameMain::onBooted;

namespace {

const char* const kBigImages[] = {"img_y5",     "img_y4",   "img_y3",      "img_y2",       "img_y1",
                                  "img_right",  "img_manDie", "img_light", "img_left",     "img_fight2",
                                  "img_fight1", "img_bgYellow", "img_bgGreen", "img_b2",   "img_b1"};

std::vector<std::string> triple(const std::string& name) {
  // "CommonMenu" gives CommonMenu/CommonMenu.xml, .png and .bytes.
  return {name + "/" + name + ".xml", name + "/" + name + ".png", name + "/" + name + ".bytes"};
}

}  // namespace

void GameMain::onInit() {
  Game::initRoot(std::static_pointer_cast<ToolsRef>(self()));
  AssetLibrary* assets = Game::assets;
  if (assets) {
    assets->enqueueBundle("CommonMenu", triple("CommonMenu"), 60);
    assets->enqueueBundle("CommonShop", triple("CommonShop"), 60);
    std::vector<std::string> common;
    for (const char* img : kBigImages) common.push_back(std::string("LevelCommonMenu/big_images/") + img + ".png");
    for (auto& f : triple("LevelCommonMenu")) common.push_back(f);
    assets->enqueueBundle("LevelCommonMenu", common, 60);
    std::vector<std::string> others = {"level.xml",         "BGSound/Game.mp3", "BGSound/About.mp3",
                                       "UISound/click.mp3", "UISound/win.mp3",  "UISound/over.mp3"};
    for (int n = 1; n <= 24; ++n) others.push_back("icon/" + std::to_string(n) + ".png");
    // The typing sound of speech bubbles, loaded with the rest so a level never waits for it.
    others.push_back("UISound/message.mp3");
    assets->enqueue(others);
    // The load may outlast this node, so its callback holds the node weakly and skips progress
    // once it is gone.
    std::weak_ptr<DisplayObject> weak = weak_from_this();
    assets->loadQueue([weak](double p) {
      if (auto me = weak.lock()) static_cast<GameMain*>(me.get())->onProgress(p);
    });
  }
  TovuSDKConfig::onInit();
  addEventListener(events::kTriggered, [this](Event& e) { onSound(e); });
}

void GameMain::onSound(Event&) { Game::playEffectOnce("click"); }

// Back counts as handled even when there is no SDK object, so its default action stays suppressed.
bool GameMain::handleKeys(int keyCode) {
  if (keyCode != keys::kBack) return false;
  if (TovuSDKConfig::tovusdk) TovuSDKConfig::tovusdk->exit();
  return true;
}

void GameMain::onProgress(double value) {
  // Partial progress is ignored; the steps below belong to the finished load.
  if (value < 1) return;
  Game::initLevelConfig(Game::assets ? Game::assets->others().getXml("level") : nullptr);
  Game::save("initTime", Game::now());
  Game::startClass(&GameStart::classInfo());
  // The flag is stored beside the opening 100 gold, so a later boot that reads it as true leaves
  // the balance alone.
  if (!Game::readBoolean("fristOpen")) {
    Game::save("fristOpen", true);
    Game::save("gold", int32_t{100});
  }
  TovuGame::removeSplash();
  if (onBooted) onBooted();
}
