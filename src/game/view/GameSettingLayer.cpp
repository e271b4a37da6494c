/*
 * Builds the settings panel with the default, non-pausing style and routes the taps that reach it
 * by the tapped node's name. Each switch is a pair of buttons of which one shows; a tap changes
 * the setting, and the pair is then redrawn from the stored state.
 */
#include "game/view/GameSettingLayer.h"

#include "game/Game.h"
#include "game/GameAbout.h"
#include "game/utils/GameMotionPad.h"
#include "game/utils/TovuSDKConfig.h"
#include "game/view/GamePauseLayer.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameSettingLayer, "game.view.GameSettingLayer")

void GameSettingLayer::onInit() {
  Sprite* main = buildPanel("spr_setting_web", {}, {},
                            {{"close", "关闭"}, {"about", "关于"}, {"dianping", "评分"}, {"tousu", "反馈"},
                             {"music_close", "开声音"}, {"music_open", "关声音"}, {"motion_close", "开体感"},
                             {"motion_open", "关体感"}});
  showSoundSwitch(main);
  showMotionSwitch(main);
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
  else if (t->hasName("motion_open") || t->hasName("motion_close")) {
    // The visible button names the present state, so tapping it asks for the opposite: with motion
    // off "motion_close" shows, and a tap on it passes true.
    GameMotionPad::setMotionOn(t->hasName("motion_close"));
    showMotionSwitch(panel());
  } else handleSoundSwitch(panel(), *t->name());
}

void GameSettingLayer::showMotionSwitch(DisplayObject* panel) {
  const bool on = GameMotionPad::motionOn();
  setNamedVisible(panel, "motion_open", on);
  setNamedVisible(panel, "motion_close", !on);
}
