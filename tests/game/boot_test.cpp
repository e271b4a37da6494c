/*
 * Boots the whole game headless on a fresh store folder, then checks texture recovery, volume on
 * activation, and what a first and a second launch save. Each test starts with the boot finished,
 * and moves the game on by ticking the app.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "TovuGame.h"
#include "engine/audio/mixer.h"
#include "game/Game.h"

using namespace engine;

namespace {

struct Boot : ::testing::Test {
  std::filesystem::path store;
  std::unique_ptr<App> app;
  std::unique_ptr<TovuGame> game;
  bool booted = false;

  void SetUp() override {
    // Static, so the tests in one run draw successive numbers and get different folders.
    static std::mt19937 rng(std::random_device{}());
    store = std::filesystem::temp_directory_path() / ("tovu-boot-" + std::to_string(rng()));
    app = App::create({.mode = App::Mode::Headless, .width = 640, .height = 360, .gl = true});
    TovuGame::Options o;
    o.storeFolder = store.string();
    o.assetFolder = std::string(TOVU_BINARY_DIR) + "/assets";
    o.audio = "record";
    o.lockstepLoading = true;
    // The hook is global and captures this fixture, so TearDown must clear it before the fixture
    // goes away.
    GameMain::onBooted = [this] { booted = true; };
    game = std::make_unique<TovuGame>(*app, o);
    for (int i = 0; i < 600 && !booted; ++i) app->tick();
    ASSERT_TRUE(booted);
  }
  void TearDown() override {
    GameMain::onBooted = nullptr;
    // The game was built on a reference to the app, so it has to go first.
    game.reset();
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(store, ec);
  }
};

TEST_F(Boot, ContextLossIsCoveredUntilTexturesAreBack) {
  if (!app->renderer()) GTEST_SKIP() << "no GL here";
  EXPECT_FALSE(game->restoreCoverShown());  // the first context creation shows nothing
  app->simulateContextLoss();
  EXPECT_TRUE(game->restoreCoverShown());
  app->tick();  // the other assets report their textures restored on the next update
  EXPECT_FALSE(game->restoreCoverShown());
}

TEST_F(Boot, ActivationRestoresTheGlobalVolumeEvenWhilePaused) {
  app->injectActivation(false);
  // The injected change is checked only after a tick has let the app handle it.
  app->tick();
  EXPECT_EQ(Mixer::instance().globalVolume(), 0);
  app->injectActivation(true);
  app->tick();
  EXPECT_EQ(Mixer::instance().globalVolume(), 1);
}

TEST_F(Boot, FirstLaunchGrantsGoldOnceAndEveryLaunchRestartsThePlayClock) {
  EXPECT_EQ(Game::readInt("gold"), 100);
  EXPECT_TRUE(Game::read("gold").isInt());
  double firstInit = Game::readNumber("initTime");
  // Zero is the telling value: a gift decided by "no gold left" instead of "nothing saved" would
  // be given again.
  Game::save("gold", int32_t{0});
  game.reset();
  // Left true, this would end the loop below before the second boot had begun.
  booted = false;
  TovuGame::Options o;
  o.storeFolder = store.string();
  o.assetFolder = std::string(TOVU_BINARY_DIR) + "/assets";
  o.audio = "record";
  o.lockstepLoading = true;
  game = std::make_unique<TovuGame>(*app, o);
  for (int i = 0; i < 600 && !booted; ++i) app->tick();
  ASSERT_TRUE(booted);
  EXPECT_EQ(Game::readInt("gold"), 0);  // no second gift, also at 0
  EXPECT_GE(Game::readNumber("initTime"), firstInit);
}

}  // namespace
