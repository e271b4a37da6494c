// A headless game hub without the boot: a root on the stage, a temp store, an asset folder
// of test files, the recording mixer.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "engine/audio/mixer.h"
#include "game/Game.h"
#include "game/utils/GameLoadingEffect.h"
#include "sdk/TovuSDK.h"

struct GameFixture : ::testing::Test {
  std::unique_ptr<engine::App> app;
  std::unique_ptr<engine::AssetLibrary> assets;
  std::filesystem::path dir;

  void SetUp() override {
    static std::mt19937 rng(std::random_device{}());
    dir = std::filesystem::temp_directory_path() / ("tovu-game-" + std::to_string(rng()));
    std::filesystem::create_directories(dir / "store");
    std::filesystem::create_directories(dir / "assets");
    app = engine::App::create({.mode = engine::App::Mode::Headless, .width = 1920, .height = 1080, .gl = false});
    engine::Mixer::instance().start("record");
    engine::Mixer::instance().clearRecords();
    assets = std::make_unique<engine::AssetLibrary>((dir / "assets").string());
    Game::app = app.get();
    Game::assets = assets.get();
    Game::openStore((dir / "store").string());
    double t = 1.7e12;
    Game::clock = [this, t] { return t + app->ticks() * 1000.0 / 60; };
    auto root = std::make_shared<ToolsRef>();
    app->stage().addChild(root);
    Game::initRoot(root);
  }

  void TearDown() override {
    Game::shutdown();
    Game::clock = nullptr;
    Game::app = nullptr;
    Game::assets = nullptr;
    assets.reset();
    engine::Mixer::instance().stopAll();
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      app->tick();
      assets->update();
      engine::Mixer::instance().update();
    }
  }
  void seconds(double s) { tick(static_cast<int>(s * 60 + 0.5)); }

  // Writes a file into the asset folder.
  void writeAsset(const std::string& rel, const std::string& bytes) {
    auto p = dir / "assets" / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // A mono 16-bit WAV of `ms` milliseconds of a quiet tone.
  static std::string wav(int ms) {
    int rate = 22050, n = rate * ms / 1000;
    std::string d;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) d.push_back(static_cast<char>(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { d.push_back(static_cast<char>(v)); d.push_back(static_cast<char>(v >> 8)); };
    d += "RIFF"; u32(36 + n * 2); d += "WAVEfmt "; u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    d += "data"; u32(n * 2);
    for (int i = 0; i < n; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(1000 * ((i / 25) % 2 ? 1 : -1))));
    return d;
  }
  // Loads other assets and waits for the load to finish.
  void loadOthers(const std::vector<std::string>& paths) {
    bool done = false;
    assets->enqueue(paths);
    assets->loadQueue([&](double p) { done = p >= 1; });
    // Files load on a worker thread: give it real time between ticks.
    for (int i = 0; i < 2000 && !done; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      tick();
    }
    ASSERT_TRUE(done);
  }
};
