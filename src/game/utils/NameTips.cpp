/*
 * Builds a name tag whose background is stretched to fit the measured text and then centred on x =
 * 0.
 */
#include "game/utils/NameTips.h"

using namespace engine;

NameTips::NameTips(std::string name) {
  _back = createBox("s9_name", 0x333333, "NameTips:");
  addChild(_back);
  TextFormat f;
  f.font = "Verdana";
  f.size = 16;
  f.color = 0xFFFFFF;
  f.bold = true;
  f.hAlign = HAlign::Left;
  f.vAlign = VAlign::Center;
  _text = std::make_shared<TextField>(200, 32, std::move(name), f);
  _text->setX(5);
  addChild(_text);
  Rect back = _back->localBounds();
  // Leaves 5 units before the text and 10 after: text 60 wide gives a box of 75.
  float w = _text->textBounds().width + 15;
  setBoxSize(_back.get(), w, back.height);
  _back->setPosition(-w / 2, -back.height);
  _text->setPosition(5 - w / 2, -back.height);
}
