// Outcomes, the loss advert interval and screenshots.
#include "engine/display/image.h"
#include "game/utils/NameTips.h"
#include "level_fixture.h"

using namespace engine;

namespace {

using Outcome = LevelFixture;

// The first call fixes kind and message, and later calls of either sort change nothing. In the
// second case "win" comes first, so the following "over" and the second "win" leave one gameWin
// note, no gameOver note and the first message.
TEST_F(Outcome, TheFirstOutcomeCountsAndItsOverlayComesAtTheNextPass) {
  struct Case {
    std::vector<std::string> calls;  // "over:<message>" or "win:<message>"
    std::string kind, message;
    size_t overNotes, winNotes;
  };
  const Case cases[] = {
      {{"over:掉下去了", "win:赢了"}, "gameOver", "掉下去了", 1, 0},
      {{"win:赢了", "over:掉下去了", "win:又赢了"}, "gameWin", "赢了", 0, 1},
  };
  for (const auto& c : cases) {
    auto level = startLevel();
    ext->clearCalls();
    LogCapture cap;
    for (const auto& call : c.calls) {
      // The offsets strip the prefix: "over:" has five characters, "win:" four.
      if (call.rfind("over:", 0) == 0) level->gameOver(call.substr(5));
      else level->gameWin(call.substr(4));
    }
    EXPECT_EQ(level->gameState(), c.kind);
    EXPECT_FALSE(outcome()) << "never from inside the call";
    tick();
    ASSERT_TRUE(outcome()) << c.kind;
    EXPECT_EQ(outcome()->outcomeKind(), c.kind);
    EXPECT_EQ(outcome()->outcomeMessage(), c.message);
    // Once the overlay is up the state moves from the kind to "ed", so the kind has to be read
    // before the tick.
    EXPECT_EQ(level->gameState(), "ed");
    EXPECT_EQ(ext->count("gameOver"), c.overNotes);
    EXPECT_EQ(ext->count("gameWin"), c.winNotes);
    if (c.overNotes) {
      EXPECT_EQ(ext->last("gameOver")->args, std::vector<sdk::ExtValue>{"GameSceneTestLevel"});
    }
    EXPECT_TRUE(cap.contains(c.kind == "gameOver" ? "GameOver" : "GameWin"));
    // Above the level and its HUD.
    auto* card = dynamic_cast<DisplayObject*>(outcome());
    EXPECT_GT(Game::root->childIndex(card), Game::root->childIndex(level->hud()));
    level->gameOver("再来");  // ignored from now on
    tick();
    EXPECT_EQ(outcome()->outcomeMessage(), c.message);
    // Clears the overlay, because the next case expects outcome() to be empty until its own tick.
    Game::removeAll();
  }
}

// With "3" the first two losses only count, the third shows an advert and the count restarts,
// giving the running totals 0, 0, 1, 1, 1, 2. "0" behaves like "3", and text that is no number
// gives no advert at all.
TEST_F(Outcome, LossAdvertsFollowLoseHz) {
  struct Case {
    std::optional<std::string> loseHz;  // none: no answer set (the bridge's default "1")
    std::vector<size_t> adsAfterEachLoss;
  };
  const Case cases[] = {
      {"3", {0, 0, 1, 1, 1, 2}},
      {"0", {0, 0, 1, 1, 1, 2}},
      {"2", {0, 1, 1, 2, 2, 3}},
      {std::nullopt, {1, 2, 3, 4, 5, 6}},
      {"不是数字", {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    useServices(true);
    // The counter is static and outlives the levels, so a rest from the case before would shift
    // the first advert.
    Game::_loseTimes = 0;
    if (c.loseHz) ext->answer("getOnlineString", "loseHz", *c.loseHz);
    std::vector<size_t> ads;
    for (int i = 0; i < 6; ++i) {
      // A fresh level per loss, since one level counts a single loss however often gameOver is
      // called.
      auto level = std::make_shared<LevelRef>("Lose");
      level->gameOver();
      level->gameOver();  // a second call of the same level counts nothing
      ads.push_back(this->ads());
    }
    EXPECT_EQ(ads, c.adsAfterEachLoss) << c.loseHz.value_or("none");
  }
}

// The third loss sets the counter back to 0 even with no advert to show, so the fourth reads 1
// again.
TEST_F(Outcome, WithoutServicesEveryThirdLossRestartsTheCount) {
  useServices(false);
  Game::_loseTimes = 0;
  std::vector<double> counts;
  for (int i = 0; i < 4; ++i) {
    std::make_shared<LevelRef>("Lose")->gameOver();
    counts.push_back(Game::_loseTimes);
  }
  EXPECT_EQ(counts, (std::vector<double>{1, 2, 0, 1}));
}

// The count goes from 5 to 6 and no advert comes. As 6 is a multiple of 3, this shows that neither
// "at least the interval" nor a remainder decides; the count has to meet the interval itself.
TEST_F(Outcome, ACounterAboveTheIntervalShowsNoMoreAdverts) {
  ext->answer("getOnlineString", "loseHz", "3");
  Game::_loseTimes = 5;  // the interval was lowered online meanwhile
  std::make_shared<LevelRef>("Lose")->gameOver();
  EXPECT_EQ(ads(), 0u);
  EXPECT_EQ(Game::_loseTimes, 6);
}

// A window reaching past the bottom or right edge is pushed back inside, while negative positions
// stay. "low" asks for y 400 with height 350 and gets 290, so the bottom edge is at 640. The
// "whole stage" height of 795 is larger than that, which gives 640 - 795 = -155.
TEST_F(Outcome, ScreenshotWindowsAreClampedAtTheBottomAndRightOnly) {
  auto level = startLevel();
  const float sw = Game::stageWidth();
  // The node's middle is (350, 240). A 200 x 100 window around it starts at (250, 190), and the x
  // and y arguments then shift that start, so (20, -30) gives (270, 160).
  auto node = std::make_shared<Quad>(100, 80);
  node->setPosition(300, 200);
  level->addChild(node);
  struct Case {
    const char* what;
    DisplayObject* node;
    double x, y;
    int w, h;
    Rect expected;
  };
  const Case cases[] = {
      {"defaults", nullptr, 0, 0, -1, -1, {0, 0, 500, 350}},
      {"low", nullptr, 10, 400, -1, -1, {10, 290, 500, 350}},
      {"right", nullptr, sw - 100, 0, 200, 100, {sw - 200, 0, 200, 100}},
      {"above and left", nullptr, -50, -60, 100, 100, {-50, -60, 100, 100}},
      {"whole stage", nullptr, 0, 0, static_cast<int>(sw), 795, {0, -155, std::floor(sw), 795}},
      {"around a node", node.get(), 0, 0, 200, 100, {250, 190, 200, 100}},
      {"around a node, moved", node.get(), 20, -30, 200, 100, {270, 160, 200, 100}},
  };
  for (const auto& c : cases) {
    // A width or height of -1 stands for the default size. screenshotWindow takes sizes already
    // resolved, whereas screenshots below is handed the -1 itself.
    int w = c.w == -1 ? LevelRef::SW : c.w, h = c.h == -1 ? LevelRef::SH : c.h;
    EXPECT_EQ(level->screenshotWindow(c.node, c.x, c.y, w, h), c.expected) << c.what;
    size_t renders = level->renders.size();
    TexturePtr t = level->screenshots(c.node, c.x, c.y, c.w, c.h, 0);
    ASSERT_TRUE(t) << c.what;
    EXPECT_EQ(t->width(), w) << c.what;  // no GPU here: an empty picture of that size
    EXPECT_EQ(t->height(), h) << c.what;
    // A shot around a node is kept by the level, and a shot without a node goes through the
    // counted renders.
    if (c.node) {
      EXPECT_EQ(level->keptScreenshot(), t) << c.what;
    } else {
      EXPECT_EQ(level->renders.size(), renders + 1) << c.what;
    }
  }
  LogCapture cap;
  // Zero is not the -1 default: it is raised to 1, the excessive height is cut to 4096, and
  // something is logged.
  TexturePtr odd = level->screenshots(nullptr, 0, 0, 0, 100000, 0);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->width(), 1);
  EXPECT_EQ(odd->height(), 4096);
  EXPECT_FALSE(cap.lines().empty());
}

TEST_F(Outcome, ADelayedScreenshotCanBeTakenEarlyAndIsReplacedLater) {
  auto level = startLevel();
  EXPECT_FALSE(level->createScreenhotsImage());  // nothing asked for yet
  auto node = std::make_shared<Quad>(50, 50);
  level->addChild(node);
  // With a delay of one second the call returns nothing yet, but it leaves the request that
  // createScreenhotsImage can carry out early.
  EXPECT_FALSE(level->screenshots(node.get(), 0, 0, -1, -1, 1));
  EXPECT_FALSE(level->keptScreenshot());
  auto img = level->createScreenhotsImage();
  ASSERT_TRUE(img);
  TexturePtr early = level->keptScreenshot();
  EXPECT_EQ(img->region().texture, early);
  EXPECT_EQ(img->width(), 500);
  // Taking the picture early does not cancel the delayed shot. It still runs after one second and
  // puts a different texture in place of the early one.
  seconds(1.1);
  ASSERT_TRUE(level->keptScreenshot());
  EXPECT_NE(level->keptScreenshot(), early);
  EXPECT_TRUE(level->renders.empty());

  // A level that is not on the stage gives no picture, even without a delay.
  auto offStage = std::make_shared<LevelRef>("Off");
  EXPECT_FALSE(offStage->screenshots(nullptr, 0, 0, -1, -1, 0));
}

TEST_F(Outcome, ScreenshotsRestoreOnlyTheLabelsTheyHid) {
  auto level = startLevel();
  auto a = std::make_shared<Quad>(10, 10), b = std::make_shared<Quad>(10, 10);
  level->addChild(a);
  level->addChild(b);
  auto shown = level->addNameToDisplay(a, "甲");
  auto hidden = level->addNameToDisplay(b, "乙");
  ASSERT_TRUE(shown && hidden);
  // Hidden before the shot, so restoring must not simply show every label afterwards.
  hidden->setVisible(false);
  level->screenshots(nullptr, 0, 0, -1, -1, 0);
  EXPECT_TRUE(shown->visible());
  EXPECT_FALSE(hidden->visible());
}

TEST_F(Outcome, BlurFadesAQuarterSizeCopyInAboveTheLevel) {
  auto level = startLevel();
  const float sw = Game::stageWidth(), sh = Game::stageHeight();
  level->blur();
  ASSERT_EQ(level->renders.size(), 2u);
  EXPECT_EQ(level->renders[0]->width(), static_cast<int>(sw));
  EXPECT_EQ(level->renders[0]->height(), static_cast<int>(sh));
  // The quarter size is cut to whole pixels from the stage's float size, not from the full
  // picture's already cut size.
  EXPECT_EQ(level->renders[1]->width(), static_cast<int>(sw * 0.25f));
  EXPECT_EQ(level->renders[1]->height(), static_cast<int>(sh * 0.25f));
  // The copy sits directly above the level among the root's children, so index + 1 finds it.
  auto* img = dynamic_cast<Image*>(Game::root->childAt(Game::root->childIndex(level.get()) + 1));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->region().texture, level->renders[1]);
  EXPECT_EQ(img->alpha(), 0);
  EXPECT_NEAR(img->x(), sw / 2, 1);
  EXPECT_NEAR(img->y(), sh / 2, 1);
  // The fade from 0 to 1 is over within 0.6 seconds.
  seconds(0.6);
  EXPECT_EQ(img->alpha(), 1);
}

}  // namespace
