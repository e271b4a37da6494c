// The splash and the services simulation's label, in the running game: the splash covers the
// whole stage at every aspect ratio and stays up for its minimum time; the label covers no
// button on the home screen, the level select or a level.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "TovuGame.h"
#include "engine/display/button.h"
#include "engine/render/renderer.h"
#include "game/ClassInfo.h"
#include "game/Game.h"
#include "game/LevelRef.h"
#include "game/view/GameSelect.h"
#include "game/view/GameState.h"
#include "sdk/TovuSDK.h"

using namespace engine;

namespace {

// Runs the game with a test's own options. start creates it without ticking, so a test can look at
// the splash before the boot ends; bootFully then ticks until the boot callback has fired, and
// needs start to have run.
struct RunningGame : ::testing::Test {
  std::filesystem::path store;
  std::unique_ptr<App> app;
  std::unique_ptr<TovuGame> game;
  bool booted = false;

  void start(TovuGame::Options o, int width = 1280, int height = 720) {
    static std::mt19937 rng(std::random_device{}());
    store = std::filesystem::temp_directory_path() / ("tovu-overlays-" + std::to_string(rng()));
    app = App::create({.mode = App::Mode::Headless, .width = width, .height = height, .gl = true});
    // These fields of the copied options are overwritten whatever the test passed; others, such as
    // services and splashMinSeconds, stay as given.
    o.storeFolder = store.string();
    o.assetFolder = std::string(TOVU_BINARY_DIR) + "/assets";
    o.audio = "record";
    o.lockstepLoading = true;
    // Set before the game is constructed, so the end of the boot can't be missed. It captures the
    // fixture, which is why TearDown clears it.
    GameMain::onBooted = [this] { booted = true; };
    TovuSDK::resetForTests();
    game = std::make_unique<TovuGame>(*app, o);
  }
  void bootFully() {
    for (int i = 0; i < 900 && !booted; ++i) app->tick();
    ASSERT_TRUE(booted);
  }
  void TearDown() override {
    GameMain::onBooted = nullptr;
    game.reset();
    app.reset();
    TovuSDK::resetForTests();
    std::error_code ec;
    std::filesystem::remove_all(store, ec);
  }
  // Finds the splash by its shape: a sprite directly on the stage with two or more children that
  // is neither the game's root nor the simulation label. Returns null when there is none.
  DisplayObject* splash() {
    for (int i = 0; i < app->stage().numChildren(); ++i)
      if (auto* s = dynamic_cast<Sprite*>(app->stage().childAt(i)); s && s->numChildren() >= 2 && s != Game::root.get() &&
                                                                     !s->hasName("servicesSimulation"))
        return s;
    return nullptr;
  }
};

TEST_F(RunningGame, SplashCoversTheStageAtEveryAspectRatio) {
  start({});
  const std::pair<int, int> devices[] = {{2048, 1536}, {1920, 1080}, {2340, 1080}, {3840, 1080}, {1080, 1920}, {800, 800}};
  for (auto [w, h] : devices) {
    // No tick runs between the resize and the checks, so the splash has to be laid out again by
    // the resize itself.
    app->setDeviceSize(w, h);
    ASSERT_TRUE(TovuGame::splashShown());
    auto* picture = static_cast<Sprite*>(splash())->childAt(0);
    Rect r = picture->getBounds(&app->stage());
    float sw = app->stage().stageWidth(), sh = app->stage().stageHeight();
    // Half a stage unit of slack on each edge allows for rounding.
    EXPECT_LE(r.x, 0.5f) << w << "x" << h;
    EXPECT_LE(r.y, 0.5f) << w << "x" << h;
    EXPECT_GE(r.x + r.width, sw - 0.5f) << w << "x" << h;
    EXPECT_GE(r.y + r.height, sh - 0.5f) << w << "x" << h;
  }
}

TEST_F(RunningGame, SplashStaysUpForItsMinimumEvenWhenTheBootIsQuicker) {
  TovuGame::Options o;
  o.splashMinSeconds = 30;  // far longer than this boot takes
  start(o);
  bootFully();
  uint64_t bootedAt = app->ticks();
  // 30 seconds at 60 ticks each are 1800 ticks. A boot slower than that would leave nothing of the
  // minimum to test.
  ASSERT_LT(bootedAt, 30u * 60);
  EXPECT_TRUE(TovuGame::splashShown());
  while (app->ticks() < 30 * 60 - 1) app->tick();
  // The count is 1799 here, one tick short of the minimum; the two ticks below carry it past 1800.
  EXPECT_TRUE(TovuGame::splashShown());
  app->tick();
  app->tick();
  EXPECT_FALSE(TovuGame::splashShown());
}

TEST_F(RunningGame, BootWithoutAMinimumTakesTheSplashDownAtOnce) {
  start({});
  bootFully();
  // No tick runs after the one that reported the boot, so the splash must be gone by then.
  EXPECT_FALSE(TovuGame::splashShown());
}

// Every visible button's bounds on the stage.
void collectButtons(DisplayObject* node, const Stage& stage, std::vector<std::pair<std::string, Rect>>& out) {
  // A hidden node ends the walk here, so buttons beneath it are left out even if their own flags
  // say visible.
  if (!node->visible() || node->timelineHidden()) return;
  if (dynamic_cast<Button*>(node)) out.emplace_back(node->name().value_or("?"), node->getBounds(&stage));
  if (auto* s = dynamic_cast<Sprite*>(node))
    for (int i = 0; i < s->numChildren(); ++i) collectButtons(s->childAt(i), stage, out);
}

bool overlaps(const Rect& a, const Rect& b) {
  // The comparisons are strict, so rectangles that merely touch don't overlap: with x 0 and width
  // 10 against x 10, 10 < 10 fails.
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_F(RunningGame, SimulationLabelCoversNoButton) {
  TovuGame::Options o;
  o.services = "sim";
  start(o, 1280, 720);
  bootFully();
  auto* label = app->stage().childByName("servicesSimulation");
  ASSERT_TRUE(label);
  // Gives up after 1200 ticks without reporting it, then runs the 120 extra ticks either way. A
  // caller that depends on the condition has to check it again, as the level step does with hud.
  auto settle = [&](auto ready) {
    for (int i = 0; i < 1200 && !ready(); ++i) app->tick();
    for (int i = 0; i < 120; ++i) app->tick();  // the curtain opens, panels slide in
  };
  auto check = [&](const char* screen) {
    std::vector<std::pair<std::string, Rect>> buttons;
    collectButtons(Game::root.get(), app->stage(), buttons);
    // With no buttons found, the overlap loop below would pass without comparing anything.
    EXPECT_FALSE(buttons.empty()) << screen;
    Rect l = label->getBounds(&app->stage());
    EXPECT_GE(l.y + l.height, app->stage().stageHeight() - 0.5f) << screen << ": the label is not at the bottom";
    for (const auto& [name, r] : buttons) EXPECT_FALSE(overlaps(l, r)) << screen << ": the label covers " << name;
    // Screenshots need a renderer; the checks above run without one.
    if (app->renderer()) {
      std::error_code ec;
      std::filesystem::create_directories(std::string(TOVU_BINARY_DIR) + "/tests/desktop_shell/shots", ec);
      savePng(app->screenshot(), std::string(TOVU_BINARY_DIR) + "/tests/desktop_shell/shots/sim-" + screen + ".png");
    }
  };
  // The condition holds at once, so this is just the 120 ticks of settling.
  settle([] { return true; });
  check("home");
  Game::startClass(ClassInfo::find("game.view.GameSelect"));
  settle([] {
    for (int i = 0; Game::root && i < Game::root->numChildren(); ++i)
      if (dynamic_cast<GameSelect*>(Game::root->childAt(i))) return true;
    return false;
  });
  check("select");
  Game::startGame("GameSceneFixSky");
  auto hud = [] {  // the level's HUD goes under the root once the level is built
    for (int i = 0; Game::level() && i < Game::root->numChildren(); ++i)
      if (dynamic_cast<GameState*>(Game::root->childAt(i))) return true;
    return false;
  };
  settle(hud);
  ASSERT_TRUE(hud());
  check("level");
}

}  // namespace
