/*
 * Fills the stage with a flat colour, the level's name and two buttons, and turns a press on
 * either into gameWin or gameOver. One listener on the level serves both and tells them apart by
 * name.
 */
#include "game/level/PlaceholderLevel.h"

#include "engine/display/button.h"
#include "engine/display/image.h"
#include "engine/display/text_field.h"
#include "game/Game.h"
#include "game/view/Placeholder.h"

using namespace engine;

void PlaceholderLevel::onInit() {
  float w = Game::stageWidth(), h = Game::stageHeight();
  auto bg = std::make_shared<Quad>(w, h, 0xCFE8C8);
  addChild(bg);
  fillStage(bg.get());
  TextFormat f;
  f.size = 48;
  f.color = 0x5A3A22;
  // A level without a listed name shows its tag instead.
  auto name = Game::getLevelName(levelTag());
  addCentredText(*this, name.value_or(levelTag()), h * 0.5f, f);
  auto win = makeTextButton("win", "过关", 0x7CB84A);
  addChild(win);
  align(win.get(), std::nullopt, std::nullopt, h * 0.6, std::nullopt, -260.0);
  auto lose = makeTextButton("lose", "失败", 0xD9534F);
  addChild(lose);
  align(lose.get(), std::nullopt, std::nullopt, h * 0.6, std::nullopt, 40.0);
  addEventListener(events::kTriggered, [this](Event& e) {
    if (e.target->hasName("win")) gameWin("这一关的故事还在画，先算你过关！");
    else if (e.target->hasName("lose")) gameOver("这一关的故事还在画，再试一次吧！");
  });
}
