/*
 * Shows a panel with a text field for a code and passes what was typed to TovuSDKConfig::exchange.
 * The panel's buttons bubble to one listener, which either submits the code or closes the panel.
 */
#include "game/store/GameExchangeLayer.h"

#include "game/Game.h"
#include "game/utils/TovuSDKConfig.h"

using namespace engine;

TOVU_REGISTER(GameExchangeLayer, "game.store.GameExchangeLayer")

void GameExchangeLayer::onInit() {
  Sprite* main = buildPanel("spr_exchange", {.offsetX = 15}, {}, {{"exchange", "兑换"}, {"close", "关闭"}});
  setNamedVisible(main, "cdkey", false);

  TextFormat format;
  format.font = "Helvetica";
  format.size = 50;
  format.color = 0xFFFFFF;
  format.hAlign = HAlign::Left;
  format.wordWrap = false;
  _input = std::make_shared<TextInput>(380, 90, format);
  _input->setRestrict(kAllowed);
  _input->setMaxChars(kMaxChars);
  _input->setPosition(60, 70);
  main->addChild(_input);
  _input->setText("");
  // Focused only after the field has joined the panel.
  _input->focus();

  main->addEventListener(events::kTriggered, [this](Event& e) {
    // Presses made while the panel is on its way out are ignored, so a code is not sent then.
    if (!e.target || leaving()) return;
    if (e.target->hasName("exchange")) exchange();
    else if (e.target->hasName("close")) exitPanel();
  });
}

void GameExchangeLayer::exchange() {
  const std::string code = _input ? _input->text() : std::string();
  // An empty field gets a message and sends nothing; other text goes on exactly as typed.
  if (code.empty()) {
    Game::showMessage("兑换码不能为空");
    return;
  }
  TovuSDKConfig::exchange(code);
}
