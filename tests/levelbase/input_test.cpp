// Accelerometer shakes and the on-screen keys of a level.
#include "game/utils/GameVirtualKey.h"
#include "level_fixture.h"

using namespace engine;

namespace {

// Keeps the fired hooks in one list, so a test compares names, order and count in a single check.
// Only a name goes to LevelRef and no file list, so the level starts inside addChild and SetUp
// needs no wait for the loader.
struct ShakeLevel : LevelRef {
  ShakeLevel() : LevelRef("ShakeLevel") {}
  std::vector<std::string> hooks;
  void onLeftRightShaking() override { hooks.push_back("leftRight"); }
  void onTopBottomShaking() override { hooks.push_back("topBottom"); }
  void onFreeFall() override { hooks.push_back("freeFall"); }
};

struct Input : LevelFixture {
  std::shared_ptr<ShakeLevel> level;
  int readings = 0;
  void SetUp() override {
    LevelFixture::SetUp();
    level = std::make_shared<ShakeLevel>();
    Game::root->addChild(level);
  }
  // Each reading gets a frame of its own, so two calls in a row never fall into the same tick.
  void read(float x, float y, float z) {
    app->injectAccelerometer({x, y, z});
    tick();
  }
};

TEST_F(Input, ReadingsAreClassifiedAgainstTheLastReadingThatChanged) {
  struct Case {
    const char* what;
    std::vector<AccelReading> readings;
    std::vector<std::string> hooks;
    // Readings that reach the callback, which can be fewer than those injected: 0.33 and 0.31 are
    // equal at one decimal, so the second is dropped and the count is 1.
    int handedOn;
  };
  const Case cases[] = {
      {"side to side", {{0.3f, 0, 0}, {-0.25f, 0, 0}}, {"leftRight"}, 2},
      {"first too weak", {{0.1f, 0, 0}, {-0.3f, 0, 0}}, {}, 2},
      {"a jolt wins over x", {{0.5f, 0, 0}, {-0.5f, 0, 3.2f}}, {"freeFall"}, 2},
      {"up and down", {{0, 2.5f, 0}, {0, -2.5f, 0}}, {"topBottom"}, 2},
      {"up and down too weak", {{0, 1.5f, 0}, {0, -2.5f, 0}}, {}, 2},
      {"second decimal only", {{0.33f, 0, 0}, {0.31f, 0, 0}}, {}, 1},
      // 0.31 is not stored, so -0.3 is compared with 0.3.
      {"after an unchanged reading", {{0.3f, 0, 0}, {0.31f, 0, 0}, {-0.3f, 0, 0}}, {"leftRight"}, 2},
  };
  for (const auto& c : cases) {
    // The last reading is kept per level, so each case needs a new one. Otherwise the -0.25 that
    // ends the first case would be what the 0.1 of the second is compared with.
    level->removeFromParent(true);
    level = std::make_shared<ShakeLevel>();
    Game::root->addChild(level);
    readings = 0;
    level->setOnShaking([this](double, double, double) { ++readings; });
    for (const auto& r : c.readings) read(r.x, r.y, r.z);
    EXPECT_EQ(level->hooks, c.hooks) << c.what;
    EXPECT_EQ(readings, c.handedOn) << c.what;
  }
}

TEST_F(Input, SecondAssignmentReplacesTheCallbackAndNoneKeepsTheHooks) {
  int first = 0, second = 0;
  double lastX = 0;
  level->setOnShaking([&](double, double, double) { ++first; });
  level->setOnShaking([&](double x, double, double) {
    ++second;
    lastX = x;
  });
  ASSERT_TRUE(LevelRef::sharedAccelerometer());
  // Two assignments still make one subscriber, so a reading is not delivered twice to the same
  // level.
  EXPECT_EQ(LevelRef::sharedAccelerometer()->subscriberCount(), 1u);
  read(0.5f, 0, 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_FLOAT_EQ(static_cast<float>(lastX), 0.5f);

  auto hooksOnly = std::make_shared<ShakeLevel>();
  Game::root->addChild(hooksOnly);
  // A null callback still subscribes the level; the hooks depend on the subscription and not on a
  // callback.
  hooksOnly->setOnShaking(nullptr);
  EXPECT_TRUE(hooksOnly->accelerometerOn());
  // The fixture's level already holds 0.5 and sees a swing here, while hooksOnly has nothing
  // stored and must stay quiet.
  read(-0.5f, 0, 0);
  EXPECT_EQ(hooksOnly->hooks, std::vector<std::string>{});  // its first reading: nothing before it
  read(0.5f, 0, 0);
  EXPECT_EQ(hooksOnly->hooks, std::vector<std::string>{"leftRight"});
}

TEST_F(Input, RemovalEndsTheSubscriptionAndOneAccelerometerServesTheApp) {
  level->setOnShaking(nullptr);
  Accelerometer* acc = LevelRef::sharedAccelerometer();
  auto other = std::make_shared<ShakeLevel>();
  Game::root->addChild(other);
  other->setOnShaking(nullptr);
  EXPECT_EQ(LevelRef::sharedAccelerometer(), acc);
  EXPECT_EQ(acc->subscriberCount(), 2u);
  // Stores 0.5 in both levels, so the -0.5 after the removal would count as a swing for either
  // one. Only the level still subscribed may report it.
  read(0.5f, 0, 0);
  level->removeFromParent(true);
  EXPECT_EQ(acc->subscriberCount(), 1u);
  read(-0.5f, 0, 0);
  EXPECT_TRUE(level->hooks.empty());
  EXPECT_EQ(other->hooks, std::vector<std::string>{"leftRight"});
  level->setOnShaking(nullptr);  // a removed level starts nothing
  EXPECT_EQ(acc->subscriberCount(), 1u);
}

TEST_F(Input, AGameBuiltAgainOnTheSameAppGetsAWorkingAccelerometer) {
  level->setOnShaking(nullptr);
  bool turned = false;
  // Whatever the first subscription put into this hook is gone after the two assignments. The
  // fresh level must still receive 0.5 and -0.5, and the hook set last must still be called.
  app->onServicesTurn = nullptr;                      // the old game's teardown
  app->onServicesTurn = [&turned] { turned = true; };  // the new game's own turn
  auto fresh = std::make_shared<ShakeLevel>();
  Game::root->addChild(fresh);
  fresh->setOnShaking(nullptr);
  read(0.5f, 0, 0);
  read(-0.5f, 0, 0);
  EXPECT_TRUE(turned);
  EXPECT_EQ(fresh->hooks, std::vector<std::string>{"leftRight"});
}

TEST_F(Input, VirtualKeysSitAboveTheLevelAndStopReportingWhenItLeaves) {
  std::vector<std::string> keys;
  level->openVirtualKey([&](const std::string& k) { keys.push_back(k); });
  auto* pad = dynamic_cast<GameVirtualKey*>(level->getVirtualKey().get());
  ASSERT_TRUE(pad);
  // The pad is a sibling directly above the level, not its child, so taking the level off does not
  // by itself take the pad along.
  EXPECT_EQ(Game::root->childIndex(pad), Game::root->childIndex(level.get()) + 1);
  app->injectKey(37, true);
  app->injectKey(37, false);
  tick();
  // One press and release of 37 gives two entries. The press of 39 after the removal must add
  // none, so the size stays 2.
  EXPECT_EQ(keys, (std::vector<std::string>{"left", "moved"}));
  level->removeFromParent(true);
  app->injectKey(39, true);
  tick();
  EXPECT_EQ(keys.size(), 2u);
}

}  // namespace
