/*
 * Builds a pausing panel whose one listener either closes it or starts a purchase and closes
 * without waiting for an outcome.
 */
#include "game/view/GameStrategyLayer.h"

#include "game/utils/TovuSDKConfig.h"

using namespace engine;

TOVU_REGISTER(GameStrategyLayer, "game.view.GameStrategyLayer")

void GameStrategyLayer::onInit() {
  Sprite* main = buildPanel("spr_strategy", {.pausing = true}, {},
                            {{"buy", "购买"}, {"close", "关闭"}, {"replyBuy", "恢复购买"}});
  setNamedVisible(main, "replyBuy", false);
  placeBuy();
  main->addEventListener(events::kTriggered, [this](Event& e) {
    if (!e.target || leaving()) return;
    if (e.target->hasName("close")) {
      exitPanel();
    } else if (e.target->hasName("buy")) {
      TovuSDKConfig::purchase("1003");
      exitPanel();
    }
  });
}

void GameStrategyLayer::placeBuy() {
  if (auto* buy = findNamed(panel(), "buy")) buy->setX(panel()->x() - buy->width());
}

void GameStrategyLayer::onStageResize() {
  // The base goes first, since placeBuy reads the panel's x, which must already be the one for the
  // new stage width.
  PanelOverlay::onStageResize();
  placeBuy();
}
