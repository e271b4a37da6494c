/*
 * Turns a failure into text and shows it over a half-transparent red cover. onData() builds the
 * message and onInit() reads it once, so the data has to arrive before the page is initialised.
 */
#include "game/DebugMessage.h"

#include <exception>

#include "engine/display/image.h"
#include "engine/display/text_field.h"
#include "game/Game.h"

using namespace engine;

TOVU_REGISTER(DebugMessage, "game.DebugMessage")

void DebugMessage::onData(const DataList& data) {
  if (data.empty()) return;
  const std::any& e = data[0];
  std::string name = "Error", what;
  // The pointer form of any_cast yields null on a type mismatch instead of throwing. A null
  // exception_ptr or another type leaves the detail text empty, and the page still shows its
  // header.
  if (auto p = std::any_cast<std::exception_ptr>(&e)) {
    try {
      if (*p) std::rethrow_exception(*p);
    } catch (const std::exception& ex) {
      what = ex.what();
    } catch (...) {
      what = "unknown failure";
    }
  } else if (auto s = std::any_cast<std::string>(&e)) {
    what = *s;
  }
  // No error numbers or stack traces in C++: the id is 0 and the trace is the message.
  _message = name + "_ErrorID:0\n" + what;
}

void DebugMessage::onInit() {
  float w = Game::stageWidth(), h = Game::stageHeight();
  auto red = std::make_shared<Quad>(w, h, 0xFF0000);
  red->setAlpha(0.5f);
  addChild(red);
  fillStage(red.get());
  TextFormat f;
  f.font = "Verdana";
  f.size = 12;
  f.color = 0x000000;
  f.hAlign = HAlign::Left;
  f.vAlign = VAlign::Top;
  auto txt = std::make_shared<TextField>(w - 10, h - 10, "[游戏onFrame遇到了异常]\n" + _message, f);
  txt->setName(std::string("txt"));
  txt->setY(32);
  addChild(txt);
}
