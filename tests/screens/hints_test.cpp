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

struct Hints : ScreensFixture {
  std::shared_ptr<HintLevel> level;

  void SetUp() override {
    ScreensFixture::SetUp();
    play(3);
  }
  // Makes the level at catalogue position `index` the one being played.
  void play(int index) {
    level = std::make_shared<HintLevel>(tagAt(index));
    Game::currentLevel = level;
  }
  // Pushes an overlay and lets its panel arrive.
  template <class T>
  T* push(double settle = 0.6) {
    auto node = Game::pushClassNode(&T::classInfo());
    seconds(settle);
    return dynamic_cast<T*>(node.get());
  }
  static std::string word(PanelOverlay* o) { return findNamed<TextField>(o, "tipsWord")->text(); }
  static std::string buyText(PanelOverlay* o) { return findNamed<TextField>(o, "buyTxt")->text(); }
  std::vector<double> unlockState() const { return Game::read("tipsUnlockState").numberList(); }
};

TEST_F(Hints, FirstVisitOffersHintOneForFiveGoldAndPausesTheLevel) {
  auto* t = push<GameTipsLayer>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->curSelect, 1);
  EXPECT_EQ(word(t), " ");
  EXPECT_EQ(buyText(t), "花5金币");
  EXPECT_TRUE(shown(t, "buy"));
  EXPECT_TRUE(shown(t, "buyTxt"));
  EXPECT_FALSE(shown(t, "share")) << "\"open_share\" is not \"true\"";
  EXPECT_TRUE(shown(t, "lock2"));
  EXPECT_TRUE(shown(t, "lock3"));
  EXPECT_TRUE(shown(t, "tips_select1"));
  EXPECT_FALSE(shown(t, "tips1"));
  EXPECT_TRUE(shown(t, "tips2"));
  EXPECT_FALSE(shown(t, "tips_select2"));
  EXPECT_TRUE(level->isPause());
  EXPECT_EQ(Game::juggler().timeScale(), 0) << "frozen once the panel has arrived";
  EXPECT_EQ(ext->count("pause"), 1u);

  tap(findNamed(t, "close"));
  EXPECT_EQ(Game::juggler().timeScale(), 1);
  seconds(0.6);
  EXPECT_FALSE(t->onStage());
  EXPECT_FALSE(level->isPause()) << "resumed when the overlay left";
}

TEST_F(Hints, ShareShowsWithOpenShareAndSharesTheLevelsHelpText) {
  ext->answer("getOnlineString", "open_share", "true");
  auto* t = push<GameTipsLayer>();
  ASSERT_TRUE(shown(t, "share"));
  tap(findNamed(t, "share"));
  ASSERT_TRUE(ext->last("share"));
  EXPECT_EQ(ext->last("share")->args[0].text(), "帮帮我4");
  EXPECT_TRUE(unlockState().empty()) << "a share adds to the hint counter, never to the unlock state";
}

TEST_F(Hints, LaterHintsWaitForTheEarlierOnes) {
  auto* t = push<GameTipsLayer>();
  tap(findNamed(t, "tips3"));
  EXPECT_EQ(t->curSelect, 3);
  EXPECT_EQ(word(t), "请先解锁提示2");
  EXPECT_FALSE(shown(t, "buy"));
  EXPECT_FALSE(shown(t, "buyTxt"));
  EXPECT_FALSE(shown(t, "share"));
  EXPECT_TRUE(shown(t, "tips_select3"));
  EXPECT_TRUE(shown(t, "tips1"));
}

TEST_F(Hints, BuyingHintOneShowsItAndOffersHintTwo) {
  Game::save("gold", int32_t{100});
  auto* t = push<GameTipsLayer>();
  // "buyTxt" lies over "buy": the tap must still reach the button.
  tap(findNamed(t, "buy"));
  EXPECT_EQ(Game::readInt("gold"), 95);
  EXPECT_EQ(word(t), tagAt(3) + " 提示1");
  EXPECT_EQ(level->tips(), std::optional<std::string>("tips1"));
  EXPECT_FALSE(shown(t, "lock2"));
  EXPECT_TRUE(shown(t, "lock3"));
  EXPECT_FALSE(shown(t, "buy"));
  const std::vector<double> saved = unlockState();
  ASSERT_EQ(saved.size(), 24u);
  EXPECT_EQ(saved[3], 1);
  EXPECT_EQ(saved[2], 0);

  tap(findNamed(t, "tips2"));
  EXPECT_EQ(buyText(t), "花20金币");
  EXPECT_TRUE(shown(t, "buy"));
  tap(findNamed(t, "buy"));
  EXPECT_EQ(Game::readInt("gold"), 75);
  EXPECT_EQ(word(t), tagAt(3) + " 提示2");
  EXPECT_FALSE(shown(t, "lock3"));
  tap(findNamed(t, "tips3"));
  EXPECT_EQ(buyText(t), "花50金币");
}

TEST_F(Hints, TooLittleGoldOpensTheSupplementAndTheClockFreezesAgainAfterIt) {
  Game::save("gold", int32_t{4});
  auto* t = push<GameTipsLayer>();
  ASSERT_EQ(Game::juggler().timeScale(), 0);
  tap(findNamed(t, "buy"));
  EXPECT_EQ(Game::readInt("gold"), 4);
  EXPECT_TRUE(unlockState().empty());
  auto* sup = topAs<GameSupplementLayer>();
  ASSERT_NE(sup, nullptr);
  EXPECT_TRUE(sup->openedOverFrozenClock());
  EXPECT_EQ(Game::juggler().timeScale(), 1) << "the supplement's own slide needs the clock";
  seconds(0.35);
  EXPECT_EQ(Game::juggler().timeScale(), 0);

  tap(findNamed(sup, "close"));
  EXPECT_EQ(Game::juggler().timeScale(), 1);
  seconds(0.35);
  EXPECT_FALSE(sup->onStage());
  EXPECT_EQ(Game::juggler().timeScale(), 0) << "frozen again under the hint overlay";
  EXPECT_TRUE(t->onStage());
  EXPECT_EQ(word(t), " ");
}

TEST_F(Hints, SupplementBuyAsksForTheGoldPackAndLeavesTheClockRunning) {
  auto* t = push<GameTipsLayer>();
  tap(findNamed(t, "buy"));  // 0 gold
  auto* sup = topAs<GameSupplementLayer>();
  ASSERT_NE(sup, nullptr);
  seconds(0.35);
  tap(findNamed(sup, "buy"));
  ASSERT_TRUE(ext->last("pay"));
  EXPECT_EQ(ext->last("pay")->args[0].text(), "1006");
  seconds(0.3);
  EXPECT_TRUE(sup->onStage()) << "the exit after buy takes 0.5 s";
  seconds(0.25);
  EXPECT_FALSE(sup->onStage());
  EXPECT_EQ(Game::juggler().timeScale(), 1);
  deliver("pay", "success");
  EXPECT_EQ(Game::readInt("gold"), 150);
}

TEST_F(Hints, ExpertPackageUnlocksEveryHintOfEveryLevel) {
  TovuSDKConfig::purchase("1005");
  deliver("pay", "success");
  for (int index : {0, 3, 23}) {
    play(index);
    auto* t = push<GameTipsLayer>();
    EXPECT_FALSE(shown(t, "buy")) << index;
    EXPECT_FALSE(shown(t, "lock2")) << index;
    EXPECT_FALSE(shown(t, "lock3")) << index;
    EXPECT_EQ(word(t), tagAt(index) + " 提示1");
    tap(findNamed(t, "tips3"));
    EXPECT_EQ(word(t), tagAt(index) + " 提示3");
    tap(findNamed(t, "close"));
    seconds(0.6);
  }
}

TEST_F(Hints, UnlocksAreKeptPerCataloguePosition) {
  Game::save("gold", int32_t{100});
  auto* t = push<GameTipsLayer>();
  tap(findNamed(t, "buy"));
  tap(findNamed(t, "close"));
  seconds(0.6);

  play(4);
  t = push<GameTipsLayer>();
  EXPECT_EQ(word(t), " ") << "bought in another level";
  EXPECT_TRUE(shown(t, "buy"));
  tap(findNamed(t, "close"));
  seconds(0.6);

  play(3);
  t = push<GameTipsLayer>();
  EXPECT_EQ(word(t), tagAt(3) + " 提示1") << "still readable on a later visit";
}

TEST_F(Hints, OddSavedUnlockStatesReadSafely) {
  struct Case {
    Value saved;
    const char* word;
  };
  const Case cases[] = {
      {Value("3"), " "},                                         // not a list
      {Value(std::vector<double>{0, 0}), " "},                   // too short for position 3
      {Value(std::vector<double>{0, 0, 0, 7}), "GameSceneL3 提示1"},  // above 3 counts as 3
      {Value(std::vector<double>{0, 0, 0, -2}), " "},
  };
  Game::save("gold", int32_t{100});
  for (const Case& c : cases) {
    Game::save("tipsUnlockState", c.saved);
    auto* t = push<GameTipsLayer>();
    EXPECT_EQ(word(t), c.word);
    tap(findNamed(t, "close"));
    seconds(0.6);
  }
  // Buying over a list too short to hold the level grows it; other entries stay.
  Game::save("tipsUnlockState", std::vector<double>{2, 1});
  auto* t = push<GameTipsLayer>();
  tap(findNamed(t, "buy"));
  const std::vector<double> saved = unlockState();
  ASSERT_EQ(saved.size(), 24u);
  EXPECT_EQ(saved[0], 2);
  EXPECT_EQ(saved[1], 1);
  EXPECT_EQ(saved[3], 1);
}

TEST_F(Hints, WithoutACataloguedLevelNothingIsSold) {
  Game::currentLevel.reset();
  Game::save("gold", int32_t{100});
  auto* t = push<GameTipsLayer>();
  ASSERT_NE(t, nullptr);
  tap(findNamed(t, "buy"));
  EXPECT_EQ(Game::readInt("gold"), 100);
  EXPECT_TRUE(unlockState().empty());
}

TEST_F(Hints, StrategySellsTheWalkthroughAndClosesAtOnce) {
  auto* s = push<GameStrategyLayer>();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(shown(s, "replyBuy"));
  EXPECT_TRUE(level->isPause());
  EXPECT_EQ(Game::juggler().timeScale(), 0);
  tap(findNamed(s, "buy"));
  ASSERT_TRUE(ext->last("pay"));
  EXPECT_EQ(ext->last("pay")->args[0].text(), "1003");
  EXPECT_EQ(Game::juggler().timeScale(), 1);
  seconds(0.6);
  EXPECT_FALSE(s->onStage());
  EXPECT_FALSE(level->isPause());
  deliver("pay", "success");
  EXPECT_TRUE(Game::readBoolean("isBuyStrategy"));
}

TEST_F(Hints, IdeaPanelSitsRightOfCentreAndNeverFreezesTheClock) {
  auto* idea = push<GameIdeaLayer>();
  ASSERT_NE(idea, nullptr);
  EXPECT_NEAR(idea->panel()->x(), W() / 2 + 15, 0.01);
  EXPECT_FLOAT_EQ(idea->panel()->y(), H() / 2);
  EXPECT_EQ(Game::juggler().timeScale(), 1);
  EXPECT_FALSE(level->isPause());
  tap(findNamed(idea, "close"));
  seconds(0.6);
  EXPECT_FALSE(idea->onStage());
}

}  // namespace
