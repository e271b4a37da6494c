// The in-level HUD: skipping for gold, the balance, the walkthrough, the shop and the hints.
#include "game/view/GameState.h"
#include "hud_fixture.h"

using namespace engine;
using namespace hud;

namespace {

struct Hud : HudFixture {
  // Looked up on each call, because a new level brings a new HUD and a kept pointer would outlive
  // the old one.
  TextField* goldTxt() { return findNamed<TextField>(top<GameState>(), "goldTxt"); }
  // Takes the topmost screen off the root (an overlay stand-in that covers the HUD).
  void popTop() {
    // The return ends the loop with the first removal, before the shifted child positions could
    // matter.
    for (int i = Game::root->numChildren() - 1; i >= 0; --i)
      if (Game::root->childAt(i) != Game::cloud.get()) return Game::root->removeChildAt(i, true);
  }
};

TEST_F(Hud, SkipWinsForAHundredGoldElseOpensTheSupplementOverlay) {
  struct Case {
    int gold;
    bool wins;
    int goldAfter;
  };
  // 100 gold just pay for the skip and leave 0; 99 are one short, so the balance stays and the
  // overlay opens once.
  for (const Case& c : {Case{100, true, 0}, Case{99, false, 99}}) {
    SCOPED_TRACE(c.gold);
    Game::save("gold", int32_t{c.gold});
    // Made inside the loop so that the count starts at 0 for each case, and before the tap, since
    // nodes made earlier aren't counted.
    CreationSpy supplement("game.view.GameSupplementLayer", true);
    ASSERT_TRUE(play());
    tap("skip");
    tick(2);
    EXPECT_EQ(Game::readInt("gold"), c.goldAfter);
    ASSERT_TRUE(goldTxt());
    EXPECT_EQ(goldTxt()->text(), std::to_string(c.goldAfter));
    EXPECT_EQ(supplement.made(), c.wins ? 0 : 1);
    if (c.wins) {
      ASSERT_TRUE(card());
      EXPECT_TRUE(card()->isWin());
      EXPECT_EQ(findNamed<TextField>(card(), "overText")->text(), "鄙视用金币过关的人！");
    } else {
      EXPECT_FALSE(card());
    }
  }
}

TEST_F(Hud, SkipAfterTheLevelHasEndedTakesNoGold) {
  TestLevel* l = play();
  ASSERT_TRUE(l);
  // The level is over from this call on, though its card comes later. A skip in between must
  // neither take the gold nor turn the loss into a win.
  l->gameOver("掉进了河里");
  tap("skip");  // the same turn as the loss, before its card is up
  tick(2);
  EXPECT_EQ(Game::readInt("gold"), 100);
  ASSERT_TRUE(card());
  EXPECT_FALSE(card()->isWin());
}

TEST_F(Hud, ButtonsSitAtTheStageEdgesAndTheBalanceFollowsTheHub) {
  ASSERT_TRUE(play());
  auto* hud = top<GameState>();
  ASSERT_TRUE(hud);
  const float w = Game::stageWidth(), h = Game::stageHeight();
  Point pause = findNamed(hud, "pause")->localToGlobal({0, 0});
  // Designed at x 1000 but placed 60 from the right edge: on a stage 1920 wide that is 1860. The
  // strategy button below moves from (0, 0) to 10 from the left and 100 above the bottom.
  EXPECT_FLOAT_EQ(pause.x, w - 60);
  EXPECT_FLOAT_EQ(pause.y, 20);  // as designed
  Point strategy = findNamed(hud, "strategy")->localToGlobal({0, 0});
  EXPECT_FLOAT_EQ(strategy.x, 10);
  EXPECT_FLOAT_EQ(strategy.y, h - 100);

  EXPECT_EQ(goldTxt()->text(), "100");
  EXPECT_FALSE(goldTxt()->touchable());
  // No tick follows before the check, so the label has to change within this call.
  Game::addGold(25);
  EXPECT_EQ(goldTxt()->text(), "125");
}

TEST_F(Hud, StrategyOpensTheWalkthroughOnceBoughtElseTheStrategyOverlay) {
  CreationSpy strategy("game.view.GameStrategyLayer", true);
  ASSERT_TRUE(play(2));
  tap("strategy");
  EXPECT_EQ(strategy.made(), 1);
  EXPECT_EQ(ext->count("openWebPage"), 0u);
  popTop();
  app->juggler().setTimeScale(1);

  Game::save("isBuyStrategy", true);
  tap("strategy");
  EXPECT_EQ(strategy.made(), 1);
  ASSERT_EQ(ext->count("openWebPage"), 1u);
  // The pages count from one, so the level at position 2 opens page 3.
  EXPECT_EQ(ext->last("openWebPage")->args.at(0).text(), "file:///android_asset/Raiders/3.html");
}

TEST_F(Hud, GoldCoversTheScreenThenPutsTheShopAboveTheLevel) {
  CreationSpy shop("game.store.CommonShop", true);
  ASSERT_TRUE(play());
  tap(findNamed(named("gold"), "gold"));  // the button in the "gold" box
  EXPECT_TRUE(Game::cloud->isOpen());
  EXPECT_EQ(shop.made(), 0);
  seconds(1);
  EXPECT_EQ(shop.made(), 1);
  ASSERT_TRUE(level());
  // An index below numChildren - 2 means that at least two children, such as the shop and the
  // curtain, lie above the level.
  EXPECT_LT(Game::root->childIndex(level()), Game::root->numChildren() - 2);
  seconds(1);
  EXPECT_FALSE(Game::cloud->isOpen());
}

TEST_F(Hud, TipsOpensTheHintOverlay) {
  CreationSpy tips("game.view.GameTipsLayer", true);
  ASSERT_TRUE(play());
  // Capturing starts once the level is up, so the line found below comes from the tap.
  engine::LogCapture cap;
  tap("tips");
  EXPECT_EQ(tips.made(), 1);
  EXPECT_TRUE(cap.contains("GameState tips"));
}

}  // namespace
