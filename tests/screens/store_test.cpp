// The shop, the two package overlays and the redemption code overlay.
#include <string>
#include <vector>

#include "CONFIG.h"
#include "engine/core/log.h"
#include "game/store/CommonShop.h"
#include "game/store/GameExchangeLayer.h"
#include "game/store/GamePackageGsLayer.h"
#include "game/store/GamePackageNewLayer.h"
#include "game/view/GameStrategyLayer.h"
#include "screens_fixture.h"

using namespace screens_test;
using namespace engine;

namespace {

// Checks the shop, the package overlays and the code overlay by tapping their buttons and reading
// which calls the scripted services recorded. The services give no outcome by themselves: a test
// delivers one when it wants it, which allows checks of the state between request and result. The
// shop is opened behind the curtain or pushed directly, and the overlays are pushed onto the root.
// Screens are held by shared pointers so that they can still be asked about after leaving the
// stage.
struct Store : ScreensFixture {
  std::shared_ptr<HintLevel> level;

  void SetUp() override {
    ScreensFixture::SetUp();
    level = std::make_shared<HintLevel>(tagAt(6));
    Game::currentLevel = level;
  }
  // Opens the shop as the HUD does: behind the curtain, uncovered once the shop is placed.
  std::shared_ptr<CommonShop> openShop() {
    // The curtain must exist before it can be reset, and starting with no class is a way to get
    // one without a new screen.
    if (!Game::cloud) {
      Game::startClass(nullptr);
      seconds(1);
    }
    Game::cloud->reset([] { Game::pushClass(&CommonShop::classInfo()); });
    seconds(1.5);
    return topPtr<CommonShop>();
  }
  template <class T>
  std::shared_ptr<T> push() {
    auto node = Game::pushClassNode(&T::classInfo());
    // Gives the overlay time to finish coming in, so that later taps land on buttons at rest.
    seconds(0.6);
    return std::dynamic_pointer_cast<T>(node);
  }
};

TEST_F(Store, ShopShowsVideoShareAndHeadingByReviewAndOnlineSwitches) {
  struct Case {
    bool review;
    sdk::ExtValue openShare, isVideo;
    bool video, share, mf;
  };
  // Video needs both an answer of "true" and no review, share needs only its own "true", and a
  // switch with no answer counts as off. The heading shows in just the rows where at least one of
  // the two does.
  const Case cases[] = {
      {true, "false", "true", false, false, false},
      {true, {}, {}, false, false, false},
      {true, "true", "true", false, true, true},
      {false, "false", "true", true, false, true},
      {false, "true", "false", false, true, true},
      {false, {}, {}, false, false, false},
  };
  for (const Case& c : cases) {
    ext->answer("isReview", c.review);
    ext->answer("getOnlineString", "open_share", c.openShare);
    ext->answer("getOnlineString", "isVideo", c.isVideo);
    Game::removeAll();
    // Pushed without the curtain and checked with no tick, so the buttons must be right as soon as
    // the shop is built.
    auto shop = Game::pushClassNode(&CommonShop::classInfo());
    const std::string label = std::to_string(c.review) + " " + c.openShare.describe() + " " + c.isVideo.describe();
    EXPECT_EQ(shown(shop.get(), "video"), c.video) << label;
    EXPECT_EQ(shown(shop.get(), "share"), c.share) << label;
    EXPECT_EQ(shown(shop.get(), "mf"), c.mf) << label;
    EXPECT_FALSE(shown(shop.get(), "xgm")) << label;
    EXPECT_TRUE(shown(shop.get(), "gold1")) << label;
  }
}

TEST_F(Store, ShopFreezesTheClockOnceUncoveredAndBackLeavesAtOnce) {
  auto shop = openShop();
  ASSERT_NE(shop.get(), nullptr);
  EXPECT_EQ(Game::juggler().timeScale(), 0);
  // The shop clip has no child of this name; the shop adds the button itself.
  auto* back = findNamed(shop.get(), "back");
  ASSERT_NE(back, nullptr);
  EXPECT_FLOAT_EQ(back->x(), 10);
  EXPECT_FLOAT_EQ(back->y(), 10);
  // The touch must get through although the juggler stands still, and leaving must set its speed
  // back to 1 or the game would stay frozen.
  tap(back);
  EXPECT_FALSE(shop->onStage()) << "no exit animation, no curtain";
  EXPECT_EQ(Game::juggler().timeScale(), 1);
}

TEST_F(Store, ShopButtonsStartTheirServices) {
  ext->answer("isReview", false);
  ext->answer("getOnlineString", "isVideo", "true");
  ext->answer("getOnlineString", "open_share", "true");
  auto shop = openShop();
  ASSERT_NE(shop.get(), nullptr);
  tap(findNamed(shop.get(), "gold1"));
  EXPECT_EQ(ext->last("pay")->args[0].text(), "1001");
  tap(findNamed(shop.get(), "gold2"));
  EXPECT_EQ(ext->last("pay")->args[0].text(), "1002");
  // The save holds the product asked for last, so 1002 has replaced 1001, and it is written before
  // any outcome arrives.
  EXPECT_EQ(Game::read("rebuyKey").string(), "1002");
  tap(findNamed(shop.get(), "video"));
  EXPECT_EQ(ext->count("showVideoAd"), 1u);
  tap(findNamed(shop.get(), "share"));
  ASSERT_TRUE(ext->last("share"));
  EXPECT_EQ(ext->last("share")->args[3].text(), CONFIG::SHARE_URL);
  EXPECT_TRUE(shop->onStage()) << "the shop stays open during purchases";
  EXPECT_EQ(Game::juggler().timeScale(), 0);
}

TEST_F(Store, BookOpensTheStrategyOverlayUntilTheWalkthroughIsBought) {
  auto shop = openShop();
  ASSERT_NE(shop.get(), nullptr);
  tap(findNamed(shop.get(), "book"));
  auto strategy = topPtr<GameStrategyLayer>();
  ASSERT_NE(strategy.get(), nullptr) << "over the shop";
  EXPECT_TRUE(shop->onStage());
  // The overlay must be in place before its button is tapped.
  seconds(0.6);
  tap(findNamed(strategy.get(), "buy"));
  deliver("pay", "success");
  seconds(0.6);
  EXPECT_FALSE(strategy->onStage());

  // The same button now takes the other path. The page number is the level's index plus one: index
  // 6 gives 7.html.
  tap(findNamed(shop.get(), "book"));
  EXPECT_EQ(topAs<CommonShop>(), shop.get()) << "no second strategy overlay";
  ASSERT_TRUE(ext->last("openWebPage"));
  EXPECT_EQ(ext->last("openWebPage")->args[0].text(), "file:///android_asset/Raiders/7.html");
}

TEST_F(Store, PackageBuyClosesAtOnceBeforeTheOutcome) {
  struct Case {
    const ClassInfo* cls;
    const char* product;
    const char* line;
  };
  for (const Case& c : {Case{&GamePackageNewLayer::classInfo(), "1004", "购买新手礼包"},
                        Case{&GamePackageGsLayer::classInfo(), "1005", "购买高手礼包"}}) {
    LogCapture cap;
    // The unchecked cast holds because both classes in the list are panel overlays.
    auto node = std::static_pointer_cast<PanelOverlay>(Game::pushClassNode(c.cls));
    seconds(0.6);
    EXPECT_NEAR(node->panel()->x(), W() / 2 + 15, 0.01) << c.product;
    EXPECT_EQ(Game::juggler().timeScale(), 1) << "packages never freeze the clock";
    // Also false when there is no such child: the first package lacks the button, the second has
    // it and hides it.
    EXPECT_FALSE(shown(node.get(), "replyBuy")) << c.product;
    tap(findNamed(node.get(), "buy"));
    // No outcome has been delivered yet, so the request alone starts the closing.
    EXPECT_TRUE(node->leaving()) << c.product;
    EXPECT_EQ(ext->last("pay")->args[0].text(), c.product);
    EXPECT_TRUE(cap.contains(c.line));
    seconds(0.6);
    EXPECT_FALSE(node->onStage()) << "gone with no outcome yet: " << c.product;
  }
}

TEST_F(Store, ExpertPackageRestoreOnlyLogs) {
  auto gs = push<GamePackageGsLayer>();
  ASSERT_NE(gs.get(), nullptr);
  auto* restore = findNamed(gs.get(), "replyBuy");
  ASSERT_NE(restore, nullptr);
  LogCapture cap;
  // The button is hidden, so the event is sent to it directly instead of by touch.
  restore->dispatchEventWith(events::kTriggered, true);
  EXPECT_TRUE(cap.contains("恢复购买"));
  EXPECT_FALSE(gs->leaving());
  EXPECT_EQ(ext->count("pay"), 0u);
}

TEST_F(Store, CodeEntryTakesTwelveLettersDigitsAndSpacesOnly) {
  auto x = push<GameExchangeLayer>();
  ASSERT_NE(x.get(), nullptr);
  TextInput* in = x->codeInput();
  ASSERT_NE(in, nullptr);
  // The symbol's "cdkey" box only marks the place: it is hidden, and the input takes over its
  // position and size, 60, 70, 380 by 90.
  EXPECT_FALSE(shown(x.get(), "cdkey"));
  EXPECT_TRUE(in->hasFocus());
  EXPECT_EQ(in->text(), "");
  EXPECT_EQ(in->format().font, "Helvetica");
  EXPECT_EQ(in->format().size, 50);
  EXPECT_EQ(in->format().color, 0xFFFFFFu);
  EXPECT_FLOAT_EQ(in->boxWidth(), 380);
  EXPECT_FLOAT_EQ(in->boxHeight(), 90);
  EXPECT_FLOAT_EQ(in->x(), 60);
  EXPECT_FLOAT_EQ(in->y(), 70);
  EXPECT_EQ(in->parent(), x->panel());

  EXPECT_TRUE(in->typeText("Ab 12 cd"));
  // Each is tried alone and must leave the text as it was. The tab shows that a plain space is the
  // only blank allowed.
  for (const char* refused : {"!", "-", ".", "中", "\t", "_"}) {
    EXPECT_FALSE(in->typeText(refused)) << refused;
    EXPECT_EQ(in->text(), "Ab 12 cd");
  }
  // Eight characters are in already, spaces included, so these four fill the field to exactly
  // twelve.
  EXPECT_TRUE(in->typeText("XYZW"));
  EXPECT_EQ(in->text(), "Ab 12 cdXYZW");
  EXPECT_FALSE(in->typeText("Q")) << "a thirteenth character";
  EXPECT_EQ(in->length(), 12);
}

TEST_F(Store, ExchangeSendsTheCodeAsTypedEveryTimeAndNeverLogsIt) {
  auto x = push<GameExchangeLayer>();
  ASSERT_NE(x.get(), nullptr);
  LogCapture cap;
  tap(findNamed(x.get(), "exchange"));
  // Reading the toast also clears it.
  EXPECT_EQ(toast(), "兑换码不能为空");
  EXPECT_EQ(ext->count("exchange"), 0u) << "an empty code never reaches the services";

  x->codeInput()->typeText(" S3cret 99 ");
  tap(findNamed(x.get(), "exchange"));
  seconds(3);  // let the first toast go
  tap(findNamed(x.get(), "exchange"));
  // The two taps send the same code twice, with the spaces at both ends kept: it is neither
  // trimmed nor held back as a repeat.
  const auto sent = ext->callsNamed("exchange");
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& call : sent) EXPECT_EQ(call.args[0].text(), " S3cret 99 ");
  EXPECT_TRUE(x->onStage()) << "the overlay stays open";
  // Looks for a part of the code in the local log and then in the log calls made to the services.
  for (const auto& line : cap.lines()) EXPECT_EQ(line.find("S3cret"), std::string::npos) << line;
  for (const auto& call : ext->callsNamed("sendLog"))
    EXPECT_EQ(call.args[0].text().find("S3cret"), std::string::npos) << call.args[0].text();

  tap(findNamed(x.get(), "close"));
  seconds(0.6);
  EXPECT_FALSE(x->onStage());
  // The input must give up the focus when the overlay closes, even though the test still holds the
  // overlay.
  EXPECT_FALSE(x->codeInput()->hasFocus());
}

}  // namespace
