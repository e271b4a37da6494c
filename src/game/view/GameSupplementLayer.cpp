/*
 * Shows a pausing purchase panel that can also open while the clock is stopped. It notes that
 * state before building, and hands it back through the callback that runs after removal.
 */
#include "game/view/GameSupplementLayer.h"

#include "engine/core/log.h"
#include "game/Game.h"
#include "game/utils/TovuSDKConfig.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameSupplementLayer, "game.view.GameSupplementLayer")

void GameSupplementLayer::onInit() {
  // Over a frozen overlay our own slide needs the clock.
  if (Game::juggler().timeScale() == 0) {
    Game::juggler().setTimeScale(1);
    _wasFrozen = true;
  }
  Sprite* main = buildPanel("spr_supplement", {.fadeTime = kTime, .slideTime = kTime, .pausing = true}, {},
                            {{"buy", "购买"}, {"close", "关闭"}});
  main->addEventListener(events::kTriggered, [this](Event& e) {
    if (!e.target || leaving()) return;
    if (e.target->hasName("close")) {
      // Copied out of the member because the callback runs after the overlay is removed.
      // Refreezing has to wait until then: at scale 0 the exit tweens would stand still.
      const bool refreeze = _wasFrozen;
      exitPanel(kTime, [refreeze] {
        if (refreeze && Game::app) Game::juggler().setTimeScale(0);
      });
    } else if (e.target->hasName("buy")) {
      log("购买金币");
      TovuSDKConfig::purchase("1006");
      exitPanel(kBuyTime);
    }
  });
}
