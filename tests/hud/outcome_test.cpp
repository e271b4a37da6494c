// The outcome cards, the intro card and the all-passed screen.
#include "engine/display/clip.h"
#include "game/GameStart.h"
#include "game/view/GameAllPass.h"
#include "game/view/GameReady.h"
#include "hud_fixture.h"

using namespace engine;
using namespace hud;

namespace {

struct Outcomes : HudFixture {
  std::string textOf(const std::string& name) {
    auto* t = dynamic_cast<TextField*>(named(name));
    // A node that is missing or isn't a text field gives a marker with its name, so the failed
    // comparison tells which one it was.
    return t ? t->text() : "<no " + name + ">";
  }
  bool shown(const std::string& name) {
    DisplayObject* d = named(name);
    // A missing node counts as not shown, just like a hidden one.
    return d && d->visible();
  }
  // Ends the current level and waits until its card has slid in.
  GameOverLayer* end(bool win, const std::string& message = "掉进了河里") {
    TestLevel* l = level();
    if (!l) return nullptr;
    if (win) l->gameWin(message);
    else l->gameOver(message);
    // 1.2 s come to 72 ticks, which outlast the slide of the card.
    seconds(1.2);
    return card();
  }
  // Shows a card by itself (no level under it), as a level would.
  GameOverLayer* show(const std::string& tag) {
    auto c = std::make_shared<GameOverLayer>("消息", tag);
    Game::root->addChild(c);
    c->align(c.get());
    // The plain pointer is good while the root holds the card; the tests stop using it once they
    // have removed the card.
    return c.get();
  }
};

TEST_F(Outcomes, CardsShowTheMessageAndPlayTheirJingleAtTheEffectVolume) {
  Game::setEffectVolume(0.4);
  ASSERT_TRUE(play());
  GameOverLayer* lost = end(false, "被雷劈中了");
  ASSERT_TRUE(lost);
  EXPECT_FALSE(lost->isWin());
  EXPECT_EQ(lost->outcomeKind(), "gameOver");
  EXPECT_EQ(textOf("overText"), "被雷劈中了");
  // An offset of 0 means that the slide has ended.
  EXPECT_FLOAT_EQ(lost->panel()->y(), 0);
  EXPECT_NEAR(lost->dim()->alpha(), 0.3, 1e-6);
  // One entry means that the jingle was played once, and its value is the last volume set on that
  // channel.
  EXPECT_EQ(playsOf("over"), std::vector<double>{0.4});
  EXPECT_TRUE(playsOf("win").empty());

  // The replay replaces the level and its card, so the pointer to the lost card must not be used
  // after this.
  tap("f5");
  seconds(2);
  GameOverLayer* won = end(true, "过关了");
  ASSERT_TRUE(won);
  EXPECT_TRUE(won->isWin());
  EXPECT_EQ(textOf("overText"), "过关了");
  EXPECT_EQ(playsOf("win"), std::vector<double>{0.4});
}

TEST_F(Outcomes, ShareButtonsShowOnlyWhenOpenShareIsExactlyTrue) {
  struct Case {
    const char* openShare;
    bool shown;
  };
  for (const Case& c : {Case{"true", true}, Case{"false", false}, Case{"TRUE", false}, Case{" true", false}}) {
    SCOPED_TRACE(c.openShare);
    // Answered before the card is made, because the buttons are checked right after show without a
    // tick in between. The switch is compared as it stands: another case or a leading blank leaves
    // the buttons hidden.
    ext->answer("getOnlineString", "open_share", c.openShare);
    GameOverLayer* lost = show("gameOver");
    EXPECT_EQ(findNamed(lost, "help")->visible(), c.shown);
    lost->removeFromParent(true);
    GameOverLayer* won = show("gameWin");
    EXPECT_EQ(findNamed(won, "showoff")->visible(), c.shown);
    won->removeFromParent(true);
  }
}

TEST_F(Outcomes, LossesAreCountedUntilAllLevelsArePassed) {
  ASSERT_TRUE(play());
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(end(false));
    tap("f5");
    // end() acts on the level that is running, so the replay has to be up before the next round.
    seconds(2);
  }
  // Kept as a real, as the key's type is.
  EXPECT_EQ(Game::read("lossTimes").type(), engine::Value::Type::Number);
  EXPECT_EQ(Game::readNumber("lossTimes"), 3);
  ASSERT_TRUE(end(true));  // a win counts nothing
  EXPECT_EQ(Game::readNumber("lossTimes"), 3);
  tap("f5");
  seconds(2);
  // With this key set, the fourth loss below must leave the count at 3.
  Game::save("isAllPass", true);
  ASSERT_TRUE(end(false));
  EXPECT_EQ(Game::readNumber("lossTimes"), 3);
}

TEST_F(Outcomes, AnIntegerCountOfAnOlderBuildCountsOnAsAReal) {
  // The integer is read as a number and saved back as a real, so one loss makes 42 of it.
  Game::save("lossTimes", int32_t{41});
  ASSERT_TRUE(play());
  ASSERT_TRUE(end(false));
  EXPECT_EQ(Game::read("lossTimes").type(), engine::Value::Type::Number);
  EXPECT_EQ(Game::readNumber("lossTimes"), 42);
}

TEST_F(Outcomes, CardButtonsReplayGoToLevelSelectAndShare) {
  CreationSpy select("game.view.GameSelect", false);
  ext->answer("getOnlineString", "open_share", "true");
  TestLevel* first = play(3);
  ASSERT_TRUE(end(false));
  // Drops the calls made while the level was started and lost, so the share counts begin at zero.
  ext->clearCalls();
  tap("help");
  EXPECT_EQ(ext->count("share"), 1u);
  tap("f5");
  seconds(2);
  ASSERT_TRUE(level());
  // Compares addresses and doesn't look into the first level, which may be gone by now.
  EXPECT_NE(level(), first);
  EXPECT_EQ(level()->levelTag(), levelTag(3));

  ASSERT_TRUE(end(true));
  tap("showoff");
  EXPECT_EQ(ext->count("share"), 2u);
  tap("menu");
  seconds(2);
  EXPECT_EQ(select.made(), 1);
  EXPECT_FALSE(Game::level());
}

TEST_F(Outcomes, MenuShowsAnAdvertUnderReviewEveryBackToSelectHzReturn) {
  ext->answer("isReview", true);
  // With a step of 2, the second and fourth returns show an advert, so the totals run 0, 1, 1, 2.
  ext->answer("getOnlineString", "backToSelectHz", "2");
  std::vector<size_t> adsAfter;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(play());
    ASSERT_TRUE(end(false));
    tap("menu");
    // Taken on the tick of the tap, before the change of screen has run. ads() is a running total,
    // not the number for this round.
    adsAfter.push_back(ads());
    seconds(2);
  }
  // The count is kept across cards for the whole run.
  EXPECT_EQ(adsAfter, (std::vector<size_t>{0, 1, 1, 2}));
}

TEST_F(Outcomes, NextLeadsToTheNextIntroCardOrAfterTheLastLevelToTheAllPassedScreen) {
  ASSERT_TRUE(play(6));
  ASSERT_TRUE(end(true));
  tap("next");
  seconds(2);
  ASSERT_TRUE(top<GameReady>());
  EXPECT_EQ(GameReady::_className, levelTag(7));

  Game::save("lossTimes", int32_t{12});
  // 5,400,000 ms are 90 minutes, shown as 1 hour and 30 minutes. The few seconds played before the
  // screen comes up stay below a minute and can't change either field.
  Game::save("gameTime", 5400000.0);
  // Position 23 is the last of the 24 levels, so there is no further intro card to go to.
  ASSERT_TRUE(play(23));
  ASSERT_TRUE(end(true));
  tap("next");
  seconds(2);
  ASSERT_TRUE(top<GameAllPass>());
  EXPECT_EQ(textOf("lossTimes"), "12");
  EXPECT_EQ(textOf("time"), "1");
  EXPECT_EQ(textOf("minute"), "30");
}

TEST_F(Outcomes, IntroCardShowsNumberNameTaskNoteAndIcon) {
  struct Case {
    int position;
    std::string levelName, message, note;
    bool icon;
  };
  // The title joins the position plus one with the level's name. SetUp writes a picture for number
  // 5 and none for 6, so just the first case has an icon. In the second note only the first pair
  // of square brackets becomes angle brackets.
  const std::vector<Case> cases = {{4, "5、关卡5", "任务5", "", true},
                                   {5, "6、关卡6", "任务6", "<绘>阿乐[文]小周", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    engine::LogCapture cap;
    Game::startClass(&GameReady::classInfo(), {std::any(levelTag(c.position))});
    seconds(2);
    ASSERT_TRUE(top<GameReady>());
    // The spelling has to match the logged text exactly.
    EXPECT_TRUE(cap.contains("level calss " + levelTag(c.position)));
    EXPECT_EQ(textOf("levelName"), c.levelName);
    EXPECT_EQ(textOf("message"), c.message);
    EXPECT_EQ(textOf("zuozhe"), c.note);
    auto* icon = dynamic_cast<Image*>(named("icon"));
    EXPECT_EQ(icon != nullptr, c.icon);
    if (icon) {
      EXPECT_FLOAT_EQ(icon->x(), GameReady::kIconX);
      EXPECT_FLOAT_EQ(icon->y(), GameReady::kIconY);
      EXPECT_EQ(icon->scale(), 1);
      // Textures are found by file name without folder or extension, so icon/5.png is "5".
      EXPECT_EQ(icon->region().texture, assets->others().getTexture("5"));
    } else {
      EXPECT_TRUE(cap.contains("icon 6 missing"));
    }
  }
}

TEST_F(Outcomes, IntroCardStartsItsLevelOrGoesBack) {
  CreationSpy select("game.view.GameSelect", false);
  Game::startClass(&GameReady::classInfo(), {std::any(levelTag(4))});
  seconds(2);
  tap("start");
  seconds(2);
  ASSERT_TRUE(level());
  EXPECT_EQ(level()->levelTag(), levelTag(4));

  // The intro card opens even for a tag that has no class. Its start button then logs the problem
  // and leaves the card up, and the back button still works.
  Game::startClass(&GameReady::classInfo(), {std::any(std::string("NoSuchLevel"))});
  seconds(2);
  engine::LogCapture cap;
  tap("start");
  seconds(2);
  EXPECT_TRUE(cap.contains("no level class for NoSuchLevel"));
  EXPECT_TRUE(top<GameReady>());
  tap("back");
  seconds(2);
  EXPECT_EQ(select.made(), 1);
}

TEST_F(Outcomes, AllPassedScreenShowsPlayTimeAndLossesAndMarksTheGamePassed) {
  struct Case {
    engine::Value gameTime;
    const char* hours;
    const char* minutes;
  };
  // Parts are cut off, not rounded: 3,599,999 ms are one short of an hour and show 0 and 59. Hours
  // don't wrap at 24, so 90,000,000 ms show 25. An absent, negative or non-numeric time shows 0
  // and 0.
  const std::vector<Case> cases = {{engine::Value(5400000.0), "1", "30"},
                                   {engine::Value(3599999.0), "0", "59"},
                                   {engine::Value(90000000.0), "25", "0"},
                                   {engine::Value(), "0", "0"},
                                   {engine::Value(-5.0), "0", "0"},
                                   {engine::Value(std::string("abc")), "0", "0"}};
  Game::save("lossTimes", int32_t{7});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hours + std::string("h") + c.minutes);
    Game::store().remove("gameTime");
    // Removed in each round, since a true left by the round before would satisfy the check at the
    // end by itself.
    Game::store().remove("isAllPass");
    if (!c.gameTime.isNone()) Game::save("gameTime", c.gameTime);
    Game::store().remove("initTime");  // no play time is added on the way in
    Game::startClass(&GameAllPass::classInfo());
    seconds(2);
    ASSERT_TRUE(top<GameAllPass>());
    EXPECT_EQ(textOf("time"), c.hours);
    EXPECT_EQ(textOf("minute"), c.minutes);
    EXPECT_EQ(textOf("lossTimes"), "7");
    EXPECT_TRUE(Game::readBoolean("isAllPass"));
  }
  auto* seal = dynamic_cast<Clip*>(named("seal"));
  ASSERT_TRUE(seal);
  // Seen on the screen of the last round, two seconds after its change began.
  EXPECT_EQ(seal->currentLabel(), "action");
}

TEST_F(Outcomes, AllPassedScreenHidesShareAndMoreByTheOnlineSwitches) {
  struct Case {
    bool review;
    const char* openShare;
    bool share, more;
  };
  // The two buttons follow different switches: share needs open_share to be "true", while more is
  // hidden under review. The cases set the switches so that one button shows each time.
  for (const Case& c : {Case{false, "false", false, true}, Case{true, "true", true, false}}) {
    SCOPED_TRACE(c.openShare);
    ext->answer("isReview", c.review);
    ext->answer("getOnlineString", "open_share", c.openShare);
    Game::startClass(&GameAllPass::classInfo());
    seconds(2);
    EXPECT_EQ(shown("share"), c.share);
    EXPECT_EQ(shown("more"), c.more);
  }
  ext->clearCalls();
  // The last case left open_share at "true", so the button is visible and can be tapped.
  tap("share");
  EXPECT_EQ(ext->count("share"), 1u);
  tap("home");
  seconds(2);
  EXPECT_TRUE(top<GameStart>());
}

}  // namespace
