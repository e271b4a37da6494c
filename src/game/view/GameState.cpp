#include "game/view/GameState.h"

#include <string>

#include "engine/core/log.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "game/utils/GameLoadingEffect.h"
#include "game/utils/TovuSDKConfig.h"
#include "game/view/GameAllPass.h"
#include "game/view/GameOverLayer.h"
#include "game/view/GamePauseLayer.h"
#include "game/view/GameReady.h"
#include "game/view/GameSettingLayer.h"
#include "game/view/PanelOverlay.h"
#include "game/view/Placeholder.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameState, "game.view.GameState")

// The level base and the hub find these screens by name only; naming them here keeps them in
// every program that links the HUD (the game library is a static archive).
[[maybe_unused]] static const ClassInfo* const kNamedScreens[] = {
    &GameOverLayer::classInfo(), &GameReady::classInfo(), &GameAllPass::classInfo(), &GameSettingLayer::classInfo()};

namespace {

// Without "spr_state": a row of small buttons along the top, the balance in the first.
std::shared_ptr<Sprite> standInHud() {
  auto spr = std::make_shared<Sprite>();
  const std::pair<const char*, const char*> buttons[] = {
      {"tips", "提示"}, {"skip", "跳过"}, {"strategy", "攻略"}, {"pause", "暂停"}};
  auto gold = std::make_shared<Sprite>();
  gold->setName(std::string("gold"));
  gold->addChild(makeTextButton("gold", "", 0xC8A03C));
  TextFormat f;
  f.size = 34;
  f.color = 0xFFFFFF;
  auto txt = std::make_shared<TextField>(220, 80, "", f);
  txt->setName(std::string("goldTxt"));
  gold->addChild(txt);
  gold->setScale(0.5f);
  gold->setPosition(10, 10);
  spr->addChild(gold);
  float x = 130;
  for (auto [name, label] : buttons) {
    auto b = makeTextButton(name, label, 0x8C6A4F);
    b->setScale(0.5f);
    b->setPosition(x, 10);
    spr->addChild(b);
    x += 120;
  }
  return spr;
}

}  // namespace

void GameState::onInit() {
  _spr = Game::assets ? Game::assets->createSprite("spr_state") : nullptr;
  if (!_spr) {
    logLine("symbol spr_state missing; showing plain HUD buttons");
    _spr = standInHud();
  }
  addChild(_spr);
  // x = stage width - 60 and y = stage height - 100, kept at those edges on a resize.
  if (DisplayObject* pause = findNamed(_spr.get(), "pause"))
    align(pause, std::nullopt, 60.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  if (DisplayObject* strategy = findNamed(_spr.get(), "strategy")) align(strategy, 10.0, std::nullopt, std::nullopt, 100.0);
  _goldTxt = findNamed<TextField>(_spr.get(), "goldTxt");
  if (_goldTxt) _goldTxt->setTouchable(false);
  else logLine("HUD text field goldTxt missing; the balance is not shown");
  refreshState();
  _spr->addEventListener(events::kTriggered, [this](Event& e) { onButton(e); });
}

void GameState::refreshState() {
  if (_goldTxt) _goldTxt->setText(std::to_string(Game::readInt("gold")));
}

void GameState::onButton(Event& e) {
  DisplayObject* t = e.target;
  if (!t || !t->name()) return;
  log("GameState", *t->name());
  // A tap anywhere in the "gold" box opens the shop, whatever its button is called.
  bool inGold = false;
  for (DisplayObject* n = t; n && n != _spr.get(); n = n->parent())
    if (n->hasName("gold")) inGold = true;
  if (t->hasName("skip")) skip();
  else if (t->hasName("pause")) Game::pushClass(&GamePauseLayer::classInfo());
  else if (t->hasName("strategy")) strategy();
  else if (t->hasName("tips")) Game::pushClass(screenClass("game.view.GameTipsLayer", true));
  else if (inGold) shop();
}

void GameState::skip() {
  auto level = Game::level();
  if (!level) {
    logLine("skip: no level is being played");
    return;
  }
  if (level->skip()) return;
  // Gold is only taken when the win can still count.
  if (!level->gameState().empty()) {
    logLine("skip: the level has already ended; no gold taken");
    return;
  }
  if (Game::consumeGold(kSkipPrice)) {
    refreshState();
    level->gameWin("鄙视用金币过关的人！");
  } else {
    Game::pushClass(screenClass("game.view.GameSupplementLayer", true));
  }
}

void GameState::strategy() {
  if (!Game::readBoolean("isBuyStrategy")) {
    Game::pushClass(screenClass("game.view.GameStrategyLayer", true));
    return;
  }
  auto level = Game::level();
  int index = level ? Game::getLevelIndex(level->levelTag()) : -1;
  if (index < 0) {
    logLine("walkthrough: the level is not in the catalogue; no page to open");
    return;
  }
  TovuSDKConfig::openRaiders(TovuSDKConfig::raidersAddress(index));
}

void GameState::shop() {
  const ClassInfo* shopClass = screenClass("game.store.CommonShop", true);
  if (!Game::cloud) {
    Game::pushClass(shopClass);
    return;
  }
  // The shop's arrival under the root uncovers the curtain again.
  Game::cloud->reset([shopClass] { Game::pushClass(shopClass); });
}
