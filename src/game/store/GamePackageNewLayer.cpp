/*
 * Builds the panel and handles both of its buttons in one listener, by the target's name.
 */
#include "game/store/GamePackageNewLayer.h"

#include "engine/core/log.h"
#include "game/utils/TovuSDKConfig.h"

using namespace engine;

TOVU_REGISTER(GamePackageNewLayer, "game.store.GamePackageNewLayer")

void GamePackageNewLayer::onInit() {
  Sprite* main = buildPanel("spr_package_new", {.offsetX = 15}, {}, {{"buy", "购买"}, {"close", "关闭"}});
  main->addEventListener(events::kTriggered, [this](Event& e) {
    // While leaving() holds, triggers are ignored, so a tap then sends no purchase.
    if (!e.target || leaving()) return;
    if (e.target->hasName("close")) {
      exitPanel();
    } else if (e.target->hasName("buy")) {
      logLine("购买新手礼包");
      TovuSDKConfig::purchase("1004");
      exitPanel();
    }
  });
}
