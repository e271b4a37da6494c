#include "game/view/GameIdeaLayer.h"

#include "log.h"

using namespace engine;

TOVU_REGISTER(GameIdeaLayer, "game.view.GameIdeaLayer")

void GameIdeaLayer::onInit() {
  Sprite* main = buildPanel("spr_idea", {.offsetX = 15}, {}, {{"close", "关闭"}});
  main->addEventListener(events::kTriggered, [this](Event& e) {
    if (e.target && e.target->hasName("close")) exitPanel();
  });
}
