/*
 * Builds the home screen in layers: a plain stage-sized quad, an optional backdrop, then the home
 * clip, whose side buttons are placed and then shown or hidden by online switches, review state
 * and channel. onInit catches whatever build throws and pushes a debug page carrying the
 * exception, so a missing clip or child ends in a page on screen. One listener on the clip handles
 * the buttons by the name of the event target.
 */
#include "game/GameStart.h"

#include <exception>
#include <stdexcept>

#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "game/DebugMessage.h"
#include "game/Game.h"
#include "game/utils/TovuSDKConfig.h"
#include "game/view/Placeholder.h"
#include "log.h"
#include "sdk/Channel.h"
#include "sdk/TovuSDK.h"

using namespace engine;

TOVU_REGISTER(GameStart, "game.GameStart")

namespace {

// A null parent, an absent name and a child of another type all end in the same exception, so
// callers may use the result unchecked.
template <class T = DisplayObject>
T* need(Sprite* parent, const char* name) {
  T* c = parent ? dynamic_cast<T*>(parent->childByName(name)) : nullptr;
  if (!c) throw std::runtime_error(std::string("missing child ") + name);
  return c;
}

}  // namespace

void GameStart::onInit() {
  try {
    build();
  } catch (...) {
    auto page = std::make_shared<DebugMessage>();
    // The exception has to be captured inside this handler, while it is still the current one.
    page->onData({std::any(std::current_exception())});
    Game::pushObject(page);
  }
  Game::playBGSound(std::string("Game"));
}

void GameStart::build() {
  auto bg = std::make_shared<Quad>(Game::stageWidth(), Game::stageHeight(), 0xDBCDBB);
  addChild(bg);
  fillStage(bg.get());
  // Sky, meadows and clouds behind the title art; the beige stays under a missing backdrop.
  if (auto sky = Game::assets ? Game::assets->createSprite("spr_homeBackdrop") : nullptr) {
    sky->setName(std::string("homeBackdrop"));
    sky->alignPivotToCenter();
    addChild(sky);
    coverStage(sky.get());
  } else {
    log("missing symbol spr_homeBackdrop ; plain background");
  }
  auto home = Game::assets ? Game::assets->createClip("mc_home") : nullptr;
  if (!home) throw std::runtime_error("missing symbol mc_home");
  home->alignPivotToCenter();
  addChild(home);
  align(home.get());
  // Added to the y that align has left, so it must come after that call.
  home->setY(home->y() + 5);
  align(need(home.get(), "moreGame"), 55.0);
  align(need(home.get(), "feedback"), 5.0);
  align(need(home.get(), "newBtn"), std::nullopt, 5.0);
  need(home.get(), "title5816")->setVisible(false);

  DisplayObject* more = need(home.get(), "moreGame");
  if (TovuSDKConfig::getOnlineString("isShowLink", std::string("false")).value_or("") == "false" ||
      TovuSDKConfig::getReview())
    more->setVisible(false);
  // Must follow the check above: on this channel the button is shown even if the switch or review
  // state has just hidden it.
  if (TovuSDKConfig::getChannel() == Channel::PLAY) more->setVisible(true);
  DisplayObject* feedback = need(home.get(), "feedback");
  if (TovuSDKConfig::getOnlineString("isOpenFeedback", std::string("false")).value_or("") == "false" ||
      TovuSDKConfig::getReview())
    feedback->setVisible(false);
  home->addEventListener(events::kTriggered, [this](Event& e) { onButton(e); });
}

// Names are tested in turn; a target with none of them, or no target, does nothing.
void GameStart::onButton(Event& e) {
  DisplayObject* t = e.target;
  if (!t) return;
  if (t->hasName("playBtn")) Game::startClass(screenClass("game.view.GameSelect", false));
  else if (t->hasName("setting")) Game::pushClass(screenClass("game.view.GameSettingLayer", true));
  else if (t->hasName("idea")) Game::pushClass(screenClass("game.view.GameIdeaLayer", true));
  else if (t->hasName("feedback")) TovuSDKConfig::feedback();
  else if (t->hasName("newBtn")) Game::pushClass(screenClass("game.store.GamePackageNewLayer", true));
  else if (t->hasName("moreGame")) TovuSDKConfig::openMoreGames();
}
