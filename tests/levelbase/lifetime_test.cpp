// A level taken off in the middle of its scripts: nothing of it may run afterwards, and the
// level itself is freed (under AddressSanitizer a late callback touching it would fail).
#include "level_fixture.h"

using namespace engine;

namespace {

using Lifetime = LevelFixture;

TEST_F(Lifetime, RemovalMidChainCancelsEverythingAndFreesTheLevel) {
  // The wrong tap starts a chain: struck figure tweens, then a delayed loss.
  for (double removeAfter : {0.1, 1.0, 2.15}) {
    auto level = startLevel();
    seconds(0.5);  // the hero's frame script has run: bubble and name tag are up
    ASSERT_TRUE(level->getNameTips(level->hero));
    tapAt(centreOf(level->tap));
    ASSERT_EQ(level->events.back(), "tap");

    // More that outlives nothing: a frame script, an endless and a delayed effect with
    // callbacks, a delayed screenshot, the accelerometer, a guarded tween outside the level.
    auto loop = level->createClip("loop");
    level->addChild(loop);
    int late = 0;
    level->addScript(loop, 2, [&late] { ++late; });
    level->playEffect(4, [&late] { ++late; });
    level->playEffect(5, [&late] { ++late; });
    level->screenshots(level->stone, 0, 0, -1, -1, 3);
    level->setOnShaking([&late](double, double, double) { ++late; });
    auto outside = std::make_shared<Quad>(5, 5);
    Game::root->addChild(outside);
    auto t = level->animate(outside, 5, {{"x", 100}});
    t->setOnComplete(level->guard([&late] { ++late; }));
    auto loose = level->hitManDie(nullptr, 0, 0, false, [&late] { ++late; }, 0, 0, true, [&late] { ++late; });

    seconds(removeAfter);
    late = 0;
    std::weak_ptr<LevelRef> weak = level;
    level->removeFromParent(true);
    level.reset();
    EXPECT_TRUE(weak.expired()) << "after " << removeAfter << " s nothing keeps the level";

    app->injectAccelerometer({0.7f, 0, 0});
    seconds(0.1);
    app->injectAccelerometer({-0.7f, 0, 0});
    seconds(6);
    EXPECT_EQ(late, 0) << removeAfter;
    EXPECT_FALSE(outcome()) << removeAfter;
    EXPECT_FALSE(Game::level());
    Game::removeAll();
  }
}

TEST_F(Lifetime, LateCallersGetNothingFromARemovedLevel) {
  auto level = startLevel();
  level->removeFromParent(true);
  EXPECT_EQ(level->playEffect(1), -1);  // e.g. from a tween that outlived the level
  EXPECT_FALSE(level->screenshots(nullptr, 0, 0, -1, -1, 0));
  EXPECT_FALSE(level->quickDialogBox(nullptr, "x"));
  level->gameOver("迟到");
  seconds(0.5);
  EXPECT_FALSE(outcome());
}

TEST_F(Lifetime, LevelRemovedByItsOwnFrameScriptStopsThePass) {
  auto level = startLevel();
  auto a = level->createClip("loop");
  level->addChild(a);
  int after = 0;
  level->addScript(a, 2, [&] { level->removeFromParent(true); });
  // Whatever the pass would have done next must not run on the removed level.
  auto b = level->createClip("loop");
  level->addChild(b);
  level->addScript(b, 2, [&] { ++after; });
  const int passes = level->gameTimeMath;
  seconds(0.5);
  EXPECT_FALSE(level->onStage());
  EXPECT_LE(after, 1);                         // b may come first in that pass, never later
  EXPECT_EQ(level->gameTimeMath, passes);      // the rest of the pass did not run
}

}  // namespace
