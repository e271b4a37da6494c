/*
 * Shows its message on a dark strip that fades in, holds, then rises 100 units while fading out
 * and leaves its parent. The children are rebuilt each time it joins the stage, so one object can
 * be shown repeatedly with whatever message is set by then.
 */
#include "game/utils/GameTips.h"

#include "engine/display/image.h"
#include "engine/display/text_field.h"
#include "game/Game.h"

using namespace engine;

TOVU_REGISTER(GameTips, "game.utils.GameTips")

GameTips::GameTips(std::string message) : _message(std::move(message)) { setTouchable(false); }

void GameTips::onStageAdded() {
  removeChildren(true);
  auto back = std::make_shared<Quad>(500, 50, 0x000000);
  back->setAlpha(0.4f);
  addChild(back);
  TextFormat f;
  f.size = 24;
  f.color = 0xFFFFFF;
  f.hAlign = HAlign::Center;
  f.vAlign = VAlign::Center;
  auto text = std::make_shared<TextField>(500, 50, _message, f);
  text->setName(std::string("txt"));
  addChild(text);
  float y = Game::stageHeight() - 130;
  setY(y);
  align(this, std::nullopt, std::nullopt, std::nullopt, std::nullopt, -width() / 2, std::nullopt);
  setAlpha(0);
  animate(self(), 0.25, {{"alpha", 1}});
  auto out = animate(self(), 1, {{"y", y - 100}, {"alpha", 0}}, "easeOut", false);
  out->setDelay(1.5);
  // The callback holds only a weak pointer, so it does nothing if the toast is already gone.
  std::weak_ptr<DisplayObject> weak = weak_from_this();
  out->setOnComplete([weak] {
    if (auto me = weak.lock()) me->removeFromParent();
  });
  Game::juggler().add(out);
}
