#include "game/view/GameSettingLayer.h"

#include "game/Game.h"
#include "game/GameAbout.h"
#include "game/utils/TovuSDKConfig.h"
#include "game/view/GamePauseLayer.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameSettingLayer, "game.view.GameSettingLayer")

void GameSettingLayer::onInit() {
  Sprite* main = buildPanel("spr_setting_web", {}, {},
                            {{"close", "关闭"}, {"about", "关于"}, {"dianping", "评分"}, {"tousu", "反馈"},
                             {"music_close", "开声音"}, {"music_open", "关声音"}});
  showSoundSwitch(main);
  main->addEventListener(events::kTriggered, [this](Event& e) { onButton(e); });
}

void GameSettingLayer::onButton(Event& e) {
  DisplayObject* t = e.target;
  if (!t || !t->name() || leaving()) return;
  log("GameSettingLayer", *t->name());
  if (t->hasName("close")) exitPanel();
  else if (t->hasName("about")) Game::startClass(&GameAbout::classInfo());
  else if (t->hasName("dianping")) TovuSDKConfig::goComment();
  else if (t->hasName("tousu")) TovuSDKConfig::feedback();
  else handleSoundSwitch(panel(), *t->name());
}
