#include "game/view/GameOverLayer.h"

#include <algorithm>
#include <vector>

#include "engine/core/log.h"
#include "game/Game.h"
#include "game/utils/GameRandom.h"
#include "game/view/Placeholder.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameOverLayer, "game.view.GameOverLayer")

TovuSDKConfig::FrequencyCounter GameOverLayer::backToSelectTimes("backToSelectHz", "1");
int GameOverLayer::_loseNum = 0;

GameOverLayer::GameOverLayer(std::string message, std::string tag) { setOutcome(std::move(message), std::move(tag)); }

void GameOverLayer::onData(const DataList& data) {
  std::string message, tag;
  if (data.size() >= 1)
    if (auto* s = std::any_cast<std::string>(&data[0])) message = *s;
  if (data.size() >= 2)
    if (auto* s = std::any_cast<std::string>(&data[1])) tag = *s;
  setOutcome(std::move(message), std::move(tag));
}

void GameOverLayer::setOutcome(std::string message, std::string tag) {
  if (tag != "gameWin" && tag != "gameOver") {
    logLine("outcome card: unknown tag \"", tag, "\"; showing the loss card");
    tag = "gameOver";
  }
  _message = std::move(message);
  _tag = std::move(tag);
  if (_jinglePlayed) return;
  _jinglePlayed = true;
  log("GameOverLayer super");
  Game::playEffectOnce(isWin() ? "win" : "over");
}

void GameOverLayer::restartCounters() {
  backToSelectTimes.restart();
  _loseNum = 0;
}

void GameOverLayer::onInit() {
  if (_tag.empty()) setOutcome(_message, "gameOver");
  const bool win = isWin();
  // The plain stand-in offers "next" only after a win.
  StandInButtons buttons = {{"f5", "重玩"}, {"menu", "选关"}, {win ? "showoff" : "help", "分享"}};
  if (win) buttons.push_back({"next", "下一关"});
  Sprite* main = buildPanel(win ? "spr_win" : "spr_failure", {.fadeTime = 1, .slideTime = 1, .centred = true},
                            {"overText"}, buttons);
  setNamedText(main, "overText", _message);
  const bool share = TovuSDKConfig::getOnlineString("open_share", std::string("false")) == "true";
  setNamedVisible(main, win ? "showoff" : "help", share);
  centreShownRow(main, win ? std::vector<const char*>{"menu", "f5", "showoff", "next"}
                               : std::vector<const char*>{"menu", "f5", "help"});
  fitMessage(main);
  if (!win) {
    if (!Game::readBoolean("isAllPass")) Game::save("lossTimes", Game::lossTimes() + 1);
    offerPackage();
  }
  main->addEventListener(events::kTriggered, [this](Event& e) { onButton(e); });
}

void GameOverLayer::fitMessage(Sprite* main) {
  auto* text = dynamic_cast<TextField*>(findNamed(main, "overText"));
  if (!text) return;
  // As large as the box takes, never below what a phone shows legibly.
  float size = kMessageMaxSize;
  text->setFontSize(size);
  while (size > kMessageMinSize && text->textBounds().height > text->boxHeight()) {
    size -= 2;
    text->setFontSize(size);
  }
}

void GameOverLayer::offerPackage() {
  ++_loseNum;
  auto p = TovuSDKConfig::toNumber(TovuSDKConfig::getOnlineString("show_package_hz", std::string("0")));
  if (!p || *p == 0 || *p != _loseNum) return;
  _loseNum = 0;
  bool gs = false;
  if (!Game::readBoolean("isBuyPackageGs")) gs = GameRandom::chance(0.5);
  Game::pushClass(screenClass(gs ? "game.store.GamePackageGsLayer" : "game.store.GamePackageNewLayer", true));
}

void GameOverLayer::onButton(Event& e) {
  DisplayObject* t = e.target;
  if (!t || !t->name()) return;
  if (t->hasName("menu")) {
    Game::startClass(screenClass("game.view.GameSelect", false));
    if (TovuSDKConfig::getReview()) backToSelectTimes.stepAndShowAd();
  } else if (t->hasName("f5")) {
    Game::reset();
  } else if (t->hasName("help")) {
    TovuSDKConfig::share("help");
  } else if (t->hasName("showoff")) {
    TovuSDKConfig::share("win");
  } else if (t->hasName("next")) {
    Game::next();
  }
}
