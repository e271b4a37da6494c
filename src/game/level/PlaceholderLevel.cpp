#include "game/level/PlaceholderLevel.h"

#include "engine/display/button.h"
#include "engine/display/image.h"
#include "engine/display/text_field.h"
#include "game/Game.h"
#include "game/view/Placeholder.h"

using namespace engine;

void PlaceholderLevel::onInit() {
  float w = Game::stageWidth(), h = Game::stageHeight();
  addChild(std::make_shared<Quad>(w, h, 0xCFE8C8));
  TextFormat f;
  f.size = 48;
  f.color = 0x5A3A22;
  auto name = Game::getLevelName(levelTag());
  addChild(std::make_shared<TextField>(w, h * 0.5f, name.value_or(levelTag()), f));
  auto win = makeTextButton("win", "过关", 0x7CB84A);
  win->setPosition(w / 2 - 260, h * 0.6f);
  addChild(win);
  auto lose = makeTextButton("lose", "失败", 0xD9534F);
  lose->setPosition(w / 2 + 40, h * 0.6f);
  addChild(lose);
  addEventListener(events::kTriggered, [this](Event& e) {
    if (e.target->hasName("win")) gameWin("这一关的故事还在画，先算你过关！");
    else if (e.target->hasName("lose")) gameOver("这一关的故事还在画，再试一次吧！");
  });
}
