#include "game/view/GameAllPass.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "game/Game.h"
#include "game/GameStart.h"
#include "game/utils/TovuSDKConfig.h"
#include "game/view/PanelOverlay.h"

using namespace engine;

TOVU_REGISTER(GameAllPass, "game.view.GameAllPass")

namespace {

// A saved time that is missing, broken or below zero counts as none.
double savedPlayTime() {
  double ms = Game::readNumber("gameTime");
  if (!std::isfinite(ms) || ms < 0) return 0;
  return ms;
}

}  // namespace

long long GameAllPass::hoursOf(double ms) { return static_cast<long long>(std::floor(ms / 1000 / 60 / 60)); }

long long GameAllPass::minutesOf(double ms) {
  return static_cast<long long>(std::fmod(std::floor(ms / 1000 / 60), 60));
}

void GameAllPass::onInit() {
  auto bg = std::make_shared<Quad>(Game::stageWidth(), Game::stageHeight(), kBackground);
  addChild(bg);
  fillStage(bg.get());
  _spr = createPanelSprite("spr_allPass", {"lossTimes", "time", "minute"},
                           {{"home", "主页"}, {"share", "分享"}, {"more", "更多"}});
  _spr->alignPivotToCenter();
  addChild(_spr);
  align(_spr.get());
  if (auto* seal = findNamed<Clip>(_spr.get(), "seal")) seal->gotoAndPlay("action");
  else logLine("all-passed screen: clip seal missing");

  setNamedText(_spr.get(), "lossTimes", std::to_string(static_cast<long long>(Game::lossTimes())));
  const double ms = savedPlayTime();
  setNamedText(_spr.get(), "time", std::to_string(hoursOf(ms)));
  setNamedText(_spr.get(), "minute", std::to_string(minutesOf(ms)));
  Game::save("isAllPass", true);

  setNamedVisible(_spr.get(), "share",
                  TovuSDKConfig::getOnlineString("open_share", std::string("false")) == "true");
  if (TovuSDKConfig::getReview()) setNamedVisible(_spr.get(), "more", false);
  _spr->addEventListener(events::kTriggered, [this](Event& e) { onButton(e); });
}

void GameAllPass::onButton(Event& e) {
  DisplayObject* t = e.target;
  if (!t) return;
  if (t->hasName("home")) Game::startClass(&GameStart::classInfo());
  else if (t->hasName("share")) TovuSDKConfig::share("tovu");
  else if (t->hasName("more")) TovuSDKConfig::openMoreGames();
}
