#include "game/view/GamePauseLayer.h"

#include "game/Game.h"
#include "game/GameStart.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GamePauseLayer, "game.view.GamePauseLayer")

GamePauseLayer::GamePauseLayer() : backToHomeTimes("backToStartHz", "1") {}

void GamePauseLayer::onInit() {
  Sprite* main = buildPanel("spr_pause", {.centred = true, .pausing = true}, {},
                            {{"back", "继续"}, {"home", "主页"}, {"f5", "重玩"}, {"music_close", "开声音"},
                             {"music_open", "关声音"}});
  align(this);
  showSoundSwitch(main);
  main->addEventListener(events::kTriggered, [this](Event& e) { onButton(e); });
}

void GamePauseLayer::onButton(Event& e) {
  DisplayObject* t = e.target;
  if (!t || !t->name() || leaving()) return;
  log("GamePauseLayer", *t->name());
  if (t->hasName("back")) {
    exitPanel();
  } else if (t->hasName("home")) {
    Game::juggler().setTimeScale(1);
    Game::startClass(&GameStart::classInfo());
    if (TovuSDKConfig::getReview()) backToHomeTimes.stepAndShowAd();
  } else if (t->hasName("f5")) {
    Game::juggler().setTimeScale(1);
    Game::reset();
  } else {
    handleSoundSwitch(panel(), *t->name());
  }
}

void showSoundSwitch(DisplayObject* panel) {
  const bool off = Game::getBGVolume() == 0;
  setNamedVisible(panel, "music_close", off);
  setNamedVisible(panel, "music_open", !off);
}

bool handleSoundSwitch(DisplayObject* panel, std::string_view name) {
  double volume;
  if (name == "music_close") volume = 1;
  else if (name == "music_open") volume = 0;
  else return false;
  Game::setBGVolume(volume);
  Game::setEffectVolume(volume);
  showSoundSwitch(panel);
  return true;
}
