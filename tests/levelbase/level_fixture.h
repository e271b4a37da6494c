// A headless game hub for level tests: a root on the stage, a temp store, a temp asset folder
// with the common bundle loaded and the test level's files written, the recording mixer and a
// scripted services extension.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "fixture/GameSceneTestLevel.h"
#include "fixture/test_assets.h"
#include "game/Game.h"
#include "game/utils/GameLoadingEffect.h"
#include "game/utils/TovuSDKConfig.h"
#include "script/OutcomeView.h"
#include "sdk/ScriptedExtension.h"
#include "sdk/TovuSDK.h"

struct LevelFixture : ::testing::Test {
  std::unique_ptr<engine::App> app;
  std::unique_ptr<engine::AssetLibrary> assets;
  std::filesystem::path dir;
  sdk::ScriptedExtension* ext = nullptr;

  void SetUp() override {
    static std::mt19937 rng(std::random_device{}());
    dir = std::filesystem::temp_directory_path() / ("tovu-levelbase-" + std::to_string(rng()));
    std::filesystem::create_directories(dir / "store");
    app = engine::App::create({.mode = engine::App::Mode::Headless, .width = 1920, .height = 1080, .gl = false});
    engine::Mixer::instance().start("record");
    engine::Mixer::instance().clearRecords();
    engine::Mixer::instance().setGlobalVolume(1);
    assets = std::make_unique<engine::AssetLibrary>((dir / "assets").string());
    Game::app = app.get();
    Game::assets = assets.get();
    Game::openStore((dir / "store").string());
    Game::clock = [this] { return 1.7e12 + app->ticks() * 1000.0 / 60; };
    useServices(true);
    auto root = std::make_shared<ToolsRef>();
    app->stage().addChild(root);
    Game::initRoot(root);
    GameSceneTestLevel::builds = 0;

    auto common = leveltest::writeBundle(dir / "assets", leveltest::commonBundle());
    assets->enqueueBundle("LevelCommonMenu", common);
    waitLoad([&](engine::ProgressFn fn) { assets->loadQueue(std::move(fn)); });
    leveltest::writeLevelFiles(dir / "assets");
  }

  void TearDown() override {
    Game::shutdown();
    TovuSDKConfig::resetForTests();
    TovuSDK::resetForTests();
    Game::clock = nullptr;
    Game::app = nullptr;
    Game::assets = nullptr;
    assets.reset();
    engine::Mixer::instance().stopAll();
    engine::Mixer::instance().setGlobalVolume(1);
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // With services: a scripted extension (answers set with ext->answer); without: none at all.
  void useServices(bool on) {
    TovuSDKConfig::resetForTests();
    TovuSDK::resetForTests();
    ext = nullptr;
    if (!on) return;
    auto e = std::make_unique<sdk::ScriptedExtension>();
    ext = e.get();
    TovuSDK::useExtension(std::move(e));
    TovuSDKConfig::onInit();
  }
  size_t ads() const { return ext ? ext->count("showInterstitial") : 0; }

  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      app->tick();
      assets->update();
      engine::Mixer::instance().update();
    }
  }
  void seconds(double s) { tick(static_cast<int>(s * 60 + 0.5)); }

  // Ticks (with real time for the loader's worker thread) until `done`; false after 10 s.
  bool tickUntil(const std::function<bool()>& done) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      tick();
    }
    return true;
  }
  void waitLoad(const std::function<void(engine::ProgressFn)>& start) {
    bool done = false;
    start([&](double p) { done = done || p >= 1; });
    ASSERT_TRUE(tickUntil([&] { return done; }));
  }

  // A test level placed under the root, as the hub places one, once its scene is built.
  std::shared_ptr<GameSceneTestLevel> startLevel(bool reset = false) {
    auto level = std::make_shared<GameSceneTestLevel>();
    if (reset) level->onReset();
    int before = GameSceneTestLevel::builds;
    Game::root->addChild(level);
    Game::currentLevel = level;
    EXPECT_TRUE(tickUntil([&] { return GameSceneTestLevel::builds > before; }));
    return level;
  }

  // The outcome overlay on top of the root, if any.
  static script::OutcomeView* outcome() {
    for (int i = Game::root->numChildren() - 1; i >= 0; --i)
      if (auto* v = dynamic_cast<script::OutcomeView*>(Game::root->childAt(i))) return v;
    return nullptr;
  }

  // Plays recorded by the mixer whose sound name contains `part`.
  static int plays(const std::string& part) {
    int n = 0;
    for (const auto& r : engine::Mixer::instance().records())
      if (r.kind == engine::PlayRecord::Kind::Play && r.sound.find(part) != std::string::npos) ++n;
    return n;
  }

  // Touch in stage coordinates: began, moved to each point, ended at the last.
  void drag(std::vector<engine::Point> path) {
    app->injectTouch(1, engine::TouchPhase::Began, path.front().x, path.front().y);
    tick();
    for (size_t i = 1; i < path.size(); ++i) {
      app->injectTouch(1, engine::TouchPhase::Moved, path[i].x, path[i].y);
      tick();
    }
    app->injectTouch(1, engine::TouchPhase::Ended, path.back().x, path.back().y);
    tick();
  }
  void tapAt(engine::Point p) { drag({p}); }
  static engine::Point centreOf(engine::DisplayObject* n) { return n->getBounds(nullptr).center(); }
};
