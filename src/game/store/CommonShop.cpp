/*
 * Builds the shop panel, decides which offers to show, and routes its button presses to purchases,
 * video, sharing or the walkthrough. It also stops and restarts the game clock. Two flags keep
 * that in order: _froze says the shop still owes the clock a restart, and _released forbids any
 * later freeze.
 */
#include "game/store/CommonShop.h"

#include "engine/core/log.h"
#include "engine/display/image.h"
#include "game/Game.h"
#include "game/view/GameStrategyLayer.h"
#include "game/view/GameTipsLayer.h"
#include "game/view/PanelOverlay.h"
#include "game/view/Placeholder.h"
#include "game/utils/TovuSDKConfig.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(CommonShop, "game.store.CommonShop")

namespace {

std::shared_ptr<Sprite> shopArt() {
  if (Game::assets)
    if (auto clip = Game::assets->createClip("mc_shop")) return clip;
  // The stand-in keeps every button and the "mf" heading so the visibility rules still apply.
  return createPanelSprite("mc_shop", {"mf"},
                           {{"gold1", "100金币"}, {"gold2", "800金币"}, {"video", "看视频"}, {"share", "分享"},
                            {"xgm", "更多"}, {"book", "攻略"}});
}

NodePtr backButton() {
  if (Game::assets)
    if (auto level = Game::assets->createSprite("spr_level"))
      if (DisplayObject* back = level->childByName("back")) {
        // Holds the button while it leaves its parent; the rest of the sprite is dropped when this
        // function returns.
        NodePtr keep = back->self();
        back->removeFromParent();
        return keep;
      }
  log("missing back button of spr_level ; using a plain one");
  return makeTextButton("back", "返回", 0x8C6A4F);
}

}  // namespace

void CommonShop::onInit() {
  const float W = Game::stageWidth(), H = Game::stageHeight();
  auto bg = std::make_shared<Quad>(W, H, 0xDBCDBB);
  addChild(bg);
  fillStage(bg.get());
  _shop = shopArt();
  _shop->alignPivotToCenter();
  addChild(_shop);
  align(_shop.get());
  _shop->setY(_shop->y() - 30);

  NodePtr back = backButton();
  back->setPosition(10, 10);
  back->setName(std::string("back"));
  addChild(back);

  Sprite* s = _shop.get();
  setNamedVisible(s, "xgm", false);
  setNamedVisible(s, "share", false);
  if (TovuSDKConfig::getOnlineString("open_share", std::string("false")) == "true") setNamedVisible(s, "share", true);
  // The video offer is hidden during review or when the online setting is "false", which is also
  // the default.
  if (TovuSDKConfig::getReview() || TovuSDKConfig::getOnlineString("isVideo", std::string("false")) == "false")
    setNamedVisible(s, "video", false);
  auto shown = [s](const char* name) {
    DisplayObject* d = findNamed(s, name);
    return d && d->visible();
  };
  // The "mf" heading goes when no free offer is left under it. "xgm" is hidden above, so video and
  // share decide.
  if (!shown("xgm") && !shown("video") && !shown("share")) setNamedVisible(s, "mf", false);
  // The row of cards and free offers, centred as shown; the twinkles stay on the gold packs.
  DisplayObject* gold1 = findNamed(s, "gold1");
  // Remembered so the sparkle can move as far as the pack does: if centring takes gold1 from 200
  // to 260, the sparkle moves 60 too.
  const float before = gold1 ? gold1->x() : 0;
  centreShownRow(s, {"gold1", "gold2", "book", "mf"});
  if (DisplayObject* sparkle = findNamed(s, "sparkle"); sparkle && gold1)
    sparkle->setX(sparkle->x() + gold1->x() - before);

  addEventListener(events::kTriggered, [this](Event& e) { onButton(e); });
}

void CommonShop::onClosed() {
  // Only while the shop is still up and nothing has asked for the clock since.
  if (_released || !onStage() || disposed()) return;
  Game::juggler().setTimeScale(0);
  _froze = true;
}

void CommonShop::onRemove() {
  // Taken away by anything but "back": the level must not stay frozen behind us.
  if (_froze && Game::app) Game::juggler().setTimeScale(1);
  _froze = false;
  ToolsRef::onRemove();
}

void CommonShop::onButton(Event& e) {
  DisplayObject* t = e.target;
  if (!t || !t->name()) return;
  const std::string name = *t->name();
  log(name);
  if (name == "gold1") {
    TovuSDKConfig::purchase("1001");
  } else if (name == "gold2") {
    TovuSDKConfig::purchase("1002");
  } else if (name == "video") {
    TovuSDKConfig::showVideo();
  } else if (name == "share") {
    TovuSDKConfig::share("tovu");
  } else if (name == "book") {
    // Setting _released stops a late onClosed from freezing again, and clearing _froze makes
    // onRemove leave the clock alone. The shop itself stays up.
    _released = true;
    _froze = false;
    Game::juggler().setTimeScale(1);
    // Without the strategy bought, its own layer opens; with it, the walkthrough of the current
    // level does. A negative index means there is no such level.
    if (!Game::readBoolean("isBuyStrategy")) {
      Game::pushClass(&GameStrategyLayer::classInfo());
    } else if (const int index = GameTipsLayer::currentLevelIndex(); index >= 0) {
      TovuSDKConfig::openRaiders(TovuSDKConfig::raidersAddress(index));
    } else {
      logLine("shop: no catalogued level is being played; no walkthrough to open");
    }
  } else if (name == "back") {
    _released = true;
    _froze = false;
    Game::juggler().setTimeScale(1);
    // Removal comes last, once the flags and clock are settled, and nothing touches the shop after
    // it.
    removeFromParent(true);
  }
}
