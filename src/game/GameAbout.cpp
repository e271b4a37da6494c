/*
 * Builds the about screen from one library sprite, sets its labels by distribution channel and
 * online switches, and sends the back button to the home screen. Without the art it logs and
 * leaves the node empty.
 */
#include "game/GameAbout.h"

#include "engine/display/clip.h"
#include "engine/display/text_field.h"
#include "game/Game.h"
#include "game/GameStart.h"
#include "game/utils/TovuSDKConfig.h"
#include "sdk/Channel.h"
#include "sdk/TovuSDK.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameAbout, "game.GameAbout")

void GameAbout::onInit() {
  auto about = Game::assets ? Game::assets->createSprite("spr_about") : nullptr;
  if (!about) {
    log("about screen art missing");
    return;
  }
  // Bounds in the sprite's own space give a top-centre pivot even when the art does not start at
  // 0: b.x = -20 and width 400 put it at 180.
  Rect b = about->getBounds(about.get());
  about->setPivot(b.x + b.width / 2, b.y);
  addChild(about);
  align(about.get(), std::nullopt, std::nullopt, 0.0);
  float w = Game::stageWidth();
  // The bracket is zero while the sprite sits at mid-stage; an offset of 30 adds 30 to the
  // button's x.
  if (DisplayObject* back = about->childByName("back")) back->setX(10 + back->width() + (about->x() - w / 2));
  if (auto* list = about->childByName<Clip>("list")) {
    list->gotoAndPlay(0);
    if (auto* version = list->childByName<TextField>("version")) version->setText(std::string("版本 ") + TOVU_VERSION);
    if (DisplayObject* m = list->childByName("mianze")) {
      m->setVisible(false);
      if (TovuSDKConfig::getChannel() == Channel::PLAY) m->setVisible(true);
    }
    if (DisplayObject* wc = list->childByName("weChat"))
      if (TovuSDKConfig::getOnlineString("isShowLink", std::string("true")).value_or("") == "false" ||
          TovuSDKConfig::getReview())
        wc->setVisible(false);
  }
  about->addEventListener(events::kTriggered, [](Event& e) {
    if (e.target && e.target->hasName("back")) Game::startClass(&GameStart::classInfo());
  });
}
