// The test level played through the hub, the way a player does: it loads behind the curtain,
// the hero stops with a bubble and a name tag, and a drag, a wrong tap or a shake ends it.
#include "game/utils/NameTips.h"
#include "level_fixture.h"

using namespace engine;

namespace {

struct Play : LevelFixture {
  std::shared_ptr<GameSceneTestLevel> level;
  void SetUp() override {
    LevelFixture::SetUp();
    Game::startGame("GameSceneTestLevel");
    ASSERT_TRUE(tickUntil([] { return GameSceneTestLevel::builds > 0; }));
    level = std::dynamic_pointer_cast<GameSceneTestLevel>(Game::level());
    ASSERT_TRUE(level && level->hero);
    seconds(2);  // the curtain opens
    ASSERT_FALSE(Game::cloud->isOpen());
  }
};

TEST_F(Play, TheHeroStopsAtItsFrameWithABubbleAndANameTag) {
  EXPECT_EQ(level->events, (std::vector<std::string>{"init", "hero:20"}));
  EXPECT_EQ(level->hero->currentFrame(), 19);
  ASSERT_TRUE(level->bubble);
  EXPECT_EQ(level->bubble->parent(), level->scene.get());
  EXPECT_EQ(level->bubble->currentLabel(), "orange");
  auto tag = level->getNameTips(level->hero);
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->textField()->text(), "兔兔");
}

TEST_F(Play, DraggingTheStoneOntoTheTargetWins) {
  Point home{level->stone->x(), level->stone->y()};
  drag({centreOf(level->stone), {600, 300}, {650, 320}});  // dropped short: it goes back
  EXPECT_EQ(level->stone->x(), home.x);
  EXPECT_FALSE(outcome());
  drag({centreOf(level->stone), {700, 505}, centreOf(level->target)});
  ASSERT_TRUE(outcome());
  EXPECT_EQ(outcome()->outcomeKind(), "gameWin");
  EXPECT_EQ(outcome()->outcomeMessage(), "过关了");
  EXPECT_EQ(plays("ding"), 1);
  EXPECT_EQ(ext->count("gameWin"), 1u);
}

TEST_F(Play, TheWrongTapFlingsTheStruckFigureThenLoses) {
  tapAt(centreOf(level->tap));
  EXPECT_EQ(plays("common_sound_6"), 1);
  ASSERT_TRUE(level->struck);
  EXPECT_EQ(level->struck->parent(), level->scene.get());
  tapAt(centreOf(level->tap));  // closed after the first tap
  seconds(2.2);
  EXPECT_EQ(level->events, (std::vector<std::string>{"init", "hero:20", "tap", "hit", "fallen"}));
  EXPECT_FALSE(outcome());
  seconds(0.3);
  ASSERT_TRUE(outcome());
  EXPECT_EQ(outcome()->outcomeKind(), "gameOver");
  EXPECT_EQ(outcome()->outcomeMessage(), "被拍飞了");
}

TEST_F(Play, AShakeWinsAndTheReplayStartsAgainFromTheTop) {
  app->injectAccelerometer({0.6f, 0, 0});
  tick();
  app->injectAccelerometer({-0.6f, 0, 0});
  tick(2);
  ASSERT_TRUE(outcome());
  EXPECT_EQ(outcome()->outcomeMessage(), "摇出来了");

  Game::reset();
  ASSERT_TRUE(tickUntil([] { return GameSceneTestLevel::builds == 2; }));
  seconds(2);
  auto again = std::dynamic_pointer_cast<GameSceneTestLevel>(Game::level());
  ASSERT_TRUE(again);
  EXPECT_NE(again, level);
  EXPECT_FALSE(outcome());
  EXPECT_EQ(again->gameState(), "");
  EXPECT_EQ(again->events, (std::vector<std::string>{"init", "hero:20"}));
}

}  // namespace
