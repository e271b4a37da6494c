// The hint overlay and its neighbours: what a first visit shows, locked and unlocked hints,
// buying with enough and with too little gold, the supplement over the frozen hint overlay,
// the expert package, hints kept per level, and the strategy and idea overlays.
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/view/GameIdeaLayer.h"
#include "game/view/GameStrategyLayer.h"
#include "game/view/GameSupplementLayer.h"
#include "game/view/GameTipsLayer.h"
#include "screens_fixture.h"

using namespace screens_test;
using namespace engine;

namespace {

// Every test starts with catalogue position 3 as the current level. Positions count from 0, so
// this is the fourth entry of the saved unlock list.
struct Hints : ScreensFixture {
  std::shared_ptr<HintLevel> level;

  void SetUp() override {
    // The base fixture is set up first because play() already uses the game state it prepares.
    ScreensFixture::SetUp();
    play(3);
  }
  // Makes the level at catalogue position `index` the one being played.
  void play(int index) {
    // A new level object on each call, so pause state and shown hint start afresh and whatever
    // survives a return to a level comes from the saved data.
    level = std::make_shared<HintLevel>(tagAt(index));
    Game::currentLevel = level;
  }
  // Pushes an overlay and lets its panel arrive.
  template <class T>
  std::shared_ptr<T> push(double settle = 0.6) {
    // Overlays are created through their class info, so the result is cast back and is null if
    // another type came out. The shared pointer keeps the node alive after it leaves the stage,
    // which lets tests ask onStage() afterwards.
    auto node = Game::pushClassNode(&T::classInfo());
    seconds(settle);
    return std::dynamic_pointer_cast<T>(node);
  }
  // Dereferences the lookup directly, so the overlay must contain a text field of this name.
  static std::string word(PanelOverlay* o) { return findNamed<TextField>(o, "tipsWord")->text(); }
  static std::string buyText(PanelOverlay* o) { return findNamed<TextField>(o, "buyTxt")->text(); }
  // Holds the number of unlocked hints per catalogue position, and is empty as long as nothing has
  // been bought.
  std::vector<double> unlockState() const { return Game::read("tipsUnlockState").numberList(); }
};

TEST_F(Hints, FirstVisitOffersHintOneForFiveGoldAndPausesTheLevel) {
  auto t = push<GameTipsLayer>();
  ASSERT_NE(t.get(), nullptr);
  EXPECT_EQ(t->curSelect, 1);
  // A single space is the text of a hint that is still locked.
  EXPECT_EQ(word(t.get()), " ");
  EXPECT_EQ(buyText(t.get()), "花5金币");
  EXPECT_TRUE(shown(t.get(), "buy"));
  EXPECT_TRUE(shown(t.get(), "buyTxt"));
  EXPECT_FALSE(shown(t.get(), "share")) << "\"open_share\" is not \"true\"";
  EXPECT_TRUE(shown(t.get(), "lock2"));
  EXPECT_TRUE(shown(t.get(), "lock3"));
  // A tab has two pictures: the selected one shows "tips_select" and hides "tips", and the others
  // do the reverse.
  EXPECT_TRUE(shown(t.get(), "tips_select1"));
  EXPECT_FALSE(shown(t.get(), "tips1"));
  EXPECT_TRUE(shown(t.get(), "tips2"));
  EXPECT_FALSE(shown(t.get(), "tips_select2"));
  EXPECT_TRUE(level->isPause());
  EXPECT_EQ(Game::juggler().timeScale(), 0) << "frozen once the panel has arrived";
  EXPECT_EQ(ext->count("pause"), 1u);

  tap(findNamed(t.get(), "close"));
  // The clock has to run again at once because the closing slide depends on it. The level stays
  // paused until the overlay has gone.
  EXPECT_EQ(Game::juggler().timeScale(), 1);
  seconds(0.6);
  EXPECT_FALSE(t->onStage());
  EXPECT_FALSE(level->isPause()) << "resumed when the overlay left";
}

TEST_F(Hints, ShareShowsWithOpenShareAndSharesTheLevelsHelpText) {
  ext->answer("getOnlineString", "open_share", "true");
  auto t = push<GameTipsLayer>();
  ASSERT_TRUE(shown(t.get(), "share"));
  tap(findNamed(t.get(), "share"));
  ASSERT_TRUE(ext->last("share"));
  // The text uses the level number counted from 1, so position 3 becomes 4.
  EXPECT_EQ(ext->last("share")->args[0].text(), "帮帮我4");
  EXPECT_TRUE(unlockState().empty()) << "a share adds to the hint counter, never to the unlock state";
}

TEST_F(Hints, LaterHintsWaitForTheEarlierOnes) {
  auto t = push<GameTipsLayer>();
  tap(findNamed(t.get(), "tips3"));
  EXPECT_EQ(t->curSelect, 3);
  // The message names the hint directly before the selected one, 3 - 1 = 2, although hint 1 is
  // locked too.
  EXPECT_EQ(word(t.get()), "请先解锁提示2");
  EXPECT_FALSE(shown(t.get(), "buy"));
  EXPECT_FALSE(shown(t.get(), "buyTxt"));
  EXPECT_FALSE(shown(t.get(), "share"));
  EXPECT_TRUE(shown(t.get(), "tips_select3"));
  EXPECT_TRUE(shown(t.get(), "tips1"));
}

// Buys along the price steps: 100 - 5 = 95, then 95 - 20 = 75, then hint 3 is offered for 50. Each
// purchase opens the lock of the next hint alone.
TEST_F(Hints, BuyingHintOneShowsItAndOffersHintTwo) {
  Game::save("gold", int32_t{100});
  auto t = push<GameTipsLayer>();
  // "buyTxt" lies over "buy": the tap must still reach the button.
  tap(findNamed(t.get(), "buy"));
  EXPECT_EQ(Game::readInt("gold"), 95);
  EXPECT_EQ(word(t.get()), tagAt(3) + " 提示1");
  EXPECT_EQ(level->tips(), std::optional<std::string>("tips1"));
  EXPECT_FALSE(shown(t.get(), "lock2"));
  EXPECT_TRUE(shown(t.get(), "lock3"));
  EXPECT_FALSE(shown(t.get(), "buy"));
  const std::vector<double> saved = unlockState();
  // The first purchase writes a full list with one entry for each of the 24 catalogue positions,
  // even though nothing was saved before.
  ASSERT_EQ(saved.size(), 24u);
  EXPECT_EQ(saved[3], 1);
  EXPECT_EQ(saved[2], 0);

  tap(findNamed(t.get(), "tips2"));
  EXPECT_EQ(buyText(t.get()), "花20金币");
  EXPECT_TRUE(shown(t.get(), "buy"));
  tap(findNamed(t.get(), "buy"));
  EXPECT_EQ(Game::readInt("gold"), 75);
  EXPECT_EQ(word(t.get()), tagAt(3) + " 提示2");
  EXPECT_FALSE(shown(t.get(), "lock3"));
  tap(findNamed(t.get(), "tips3"));
  EXPECT_EQ(buyText(t.get()), "花50金币");
}

TEST_F(Hints, TooLittleGoldOpensTheSupplementAndTheClockFreezesAgainAfterIt) {
  // One coin short of the price of 5, the closest case that must still be refused.
  Game::save("gold", int32_t{4});
  auto t = push<GameTipsLayer>();
  ASSERT_EQ(Game::juggler().timeScale(), 0);
  tap(findNamed(t.get(), "buy"));
  EXPECT_EQ(Game::readInt("gold"), 4);
  EXPECT_TRUE(unlockState().empty());
  auto sup = topPtr<GameSupplementLayer>();
  ASSERT_NE(sup.get(), nullptr);
  // The supplement remembers that the clock stood still when it opened, and so knows to stop it
  // again when it closes.
  EXPECT_TRUE(sup->openedOverFrozenClock());
  EXPECT_EQ(Game::juggler().timeScale(), 1) << "the supplement's own slide needs the clock";
  // Once the slide has ended the clock stops, as it does for the hint overlay.
  seconds(0.35);
  EXPECT_EQ(Game::juggler().timeScale(), 0);

  tap(findNamed(sup.get(), "close"));
  // Closing starts the clock for the slide out. It stops again when the supplement is gone,
  // because the hint overlay is still open beneath.
  EXPECT_EQ(Game::juggler().timeScale(), 1);
  seconds(0.35);
  EXPECT_FALSE(sup->onStage());
  EXPECT_EQ(Game::juggler().timeScale(), 0) << "frozen again under the hint overlay";
  EXPECT_TRUE(t->onStage());
  EXPECT_EQ(word(t.get()), " ");
}

TEST_F(Hints, SupplementBuyAsksForTheGoldPackAndLeavesTheClockRunning) {
  auto t = push<GameTipsLayer>();
  tap(findNamed(t.get(), "buy"));  // 0 gold
  auto sup = topPtr<GameSupplementLayer>();
  ASSERT_NE(sup.get(), nullptr);
  seconds(0.35);
  tap(findNamed(sup.get(), "buy"));
  ASSERT_TRUE(ext->last("pay"));
  EXPECT_EQ(ext->last("pay")->args[0].text(), "1006");
  // 0.3 s falls inside the exit and 0.3 + 0.25 = 0.55 s lies past its end, so the two checks
  // enclose the 0.5 s.
  seconds(0.3);
  EXPECT_TRUE(sup->onStage()) << "the exit after buy takes 0.5 s";
  seconds(0.25);
  EXPECT_FALSE(sup->onStage());
  // Unlike after "close", the clock is not frozen again, although the hint overlay was never
  // closed.
  EXPECT_EQ(Game::juggler().timeScale(), 1);
  // The gold arrives with the payment result and not with the tap, after the supplement has
  // already left.
  deliver("pay", "success");
  EXPECT_EQ(Game::readInt("gold"), 150);
}

TEST_F(Hints, ExpertPackageUnlocksEveryHintOfEveryLevel) {
  TovuSDKConfig::purchase("1005");
  deliver("pay", "success");
  // The first, a middle and the last of the 24 positions, none of which has a hint bought on its
  // own.
  for (int index : {0, 3, 23}) {
    play(index);
    auto t = push<GameTipsLayer>();
    EXPECT_FALSE(shown(t.get(), "buy")) << index;
    EXPECT_FALSE(shown(t.get(), "lock2")) << index;
    EXPECT_FALSE(shown(t.get(), "lock3")) << index;
    EXPECT_EQ(word(t.get()), tagAt(index) + " 提示1");
    tap(findNamed(t.get(), "tips3"));
    // Hint 3 is readable straight away, without passing through hint 2 as single purchases
    // require.
    EXPECT_EQ(word(t.get()), tagAt(index) + " 提示3");
    tap(findNamed(t.get(), "close"));
    seconds(0.6);
  }
}

TEST_F(Hints, UnlocksAreKeptPerCataloguePosition) {
  Game::save("gold", int32_t{100});
  auto t = push<GameTipsLayer>();
  tap(findNamed(t.get(), "buy"));
  tap(findNamed(t.get(), "close"));
  seconds(0.6);

  // The next position in the list, where an index off by one would wrongly show the purchase made
  // for position 3.
  play(4);
  t = push<GameTipsLayer>();
  EXPECT_EQ(word(t.get()), " ") << "bought in another level";
  EXPECT_TRUE(shown(t.get(), "buy"));
  tap(findNamed(t.get(), "close"));
  seconds(0.6);

  // This is a new level object, so the text can come back only through the saved list.
  play(3);
  t = push<GameTipsLayer>();
  EXPECT_EQ(word(t.get()), tagAt(3) + " 提示1") << "still readable on a later visit";
}

TEST_F(Hints, OddSavedUnlockStatesReadSafely) {
  struct Case {
    Value saved;
    const char* word;
  };
  // Hint 1 is selected on opening, so a count of 7, treated as 3, shows hint 1 and not hint 3. A
  // negative count reads as nothing unlocked, the same as a missing entry.
  const Case cases[] = {
      {Value("3"), " "},                                         // not a list
      {Value(std::vector<double>{0, 0}), " "},                   // too short for position 3
      {Value(std::vector<double>{0, 0, 0, 7}), "GameSceneL3 提示1"},  // above 3 counts as 3
      {Value(std::vector<double>{0, 0, 0, -2}), " "},
  };
  Game::save("gold", int32_t{100});
  for (const Case& c : cases) {
    Game::save("tipsUnlockState", c.saved);
    auto t = push<GameTipsLayer>();
    EXPECT_EQ(word(t.get()), c.word);
    // Each case closes its overlay fully, so the next one opens on a clean stage and reads the
    // newly saved value.
    tap(findNamed(t.get(), "close"));
    seconds(0.6);
  }
  // Buying over a list too short to hold the level grows it; other entries stay.
  Game::save("tipsUnlockState", std::vector<double>{2, 1});
  auto t = push<GameTipsLayer>();
  tap(findNamed(t.get(), "buy"));
  const std::vector<double> saved = unlockState();
  // The list grows from 2 to 24 entries, and the purchase lands at position 3.
  ASSERT_EQ(saved.size(), 24u);
  EXPECT_EQ(saved[0], 2);
  EXPECT_EQ(saved[1], 1);
  EXPECT_EQ(saved[3], 1);
}

TEST_F(Hints, WithoutACataloguedLevelNothingIsSold) {
  // With no current level there is no catalogue position to record a purchase under. The gold
  // would be enough, so the price can't be what stops the sale.
  Game::currentLevel.reset();
  Game::save("gold", int32_t{100});
  auto t = push<GameTipsLayer>();
  ASSERT_NE(t.get(), nullptr);
  tap(findNamed(t.get(), "buy"));
  EXPECT_EQ(Game::readInt("gold"), 100);
  EXPECT_TRUE(unlockState().empty());
}

TEST_F(Hints, StrategySellsTheWalkthroughAndClosesAtOnce) {
  auto s = push<GameStrategyLayer>();
  ASSERT_NE(s.get(), nullptr);
  EXPECT_FALSE(shown(s.get(), "replyBuy"));
  EXPECT_TRUE(level->isPause());
  EXPECT_EQ(Game::juggler().timeScale(), 0);
  tap(findNamed(s.get(), "buy"));
  ASSERT_TRUE(ext->last("pay"));
  EXPECT_EQ(ext->last("pay")->args[0].text(), "1003");
  // Buying closes the overlay straight away, without waiting for the payment result.
  EXPECT_EQ(Game::juggler().timeScale(), 1);
  seconds(0.6);
  EXPECT_FALSE(s->onStage());
  EXPECT_FALSE(level->isPause());
  // The result arrives after the overlay has left the stage and must still set the flag, so
  // handling it can't depend on the overlay.
  deliver("pay", "success");
  EXPECT_TRUE(Game::readBoolean("isBuyStrategy"));
}

TEST_F(Hints, IdeaPanelSitsRightOfCentreAndNeverFreezesTheClock) {
  auto idea = push<GameIdeaLayer>();
  ASSERT_NE(idea.get(), nullptr);
  // The offset of 15 applies to x alone; vertically the panel is centred.
  EXPECT_NEAR(idea->panel()->x(), W() / 2 + 15, 0.01);
  EXPECT_FLOAT_EQ(idea->panel()->y(), H() / 2);
  // Checked after the panel has settled, the point at which the hint and strategy overlays have
  // frozen the clock and paused the level.
  EXPECT_EQ(Game::juggler().timeScale(), 1);
  EXPECT_FALSE(level->isPause());
  tap(findNamed(idea.get(), "close"));
  seconds(0.6);
  EXPECT_FALSE(idea->onStage());
}

}  // namespace
