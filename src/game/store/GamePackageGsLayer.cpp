/*
 * Builds the panel with its three named buttons and handles them in one listener on the panel,
 * which picks the action by the target's name.
 */
#include "game/store/GamePackageGsLayer.h"

#include "engine/core/log.h"
#include "game/utils/TovuSDKConfig.h"

using namespace engine;

TOVU_REGISTER(GamePackageGsLayer, "game.store.GamePackageGsLayer")

void GamePackageGsLayer::onInit() {
  Sprite* main = buildPanel("spr_package_gs", {.offsetX = 15}, {},
                            {{"buy", "购买"}, {"close", "关闭"}, {"replyBuy", "恢复购买"}});
  setNamedVisible(main, "replyBuy", false);
  main->addEventListener(events::kTriggered, [this](Event& e) {
    // While leaving() holds, triggers are ignored, so a tap then sends no purchase.
    if (!e.target || leaving()) return;
    if (e.target->hasName("close")) {
      exitPanel();
    } else if (e.target->hasName("buy")) {
      logLine("购买高手礼包");
      TovuSDKConfig::purchase("1005");
      exitPanel();
    } else if (e.target->hasName("replyBuy")) {
      logLine("恢复购买");
    }
  });
}
