// Shared by the bundle tests: where the built assets are, a bundle's files, waiting for the
// asset library's loader threads, BundleSuite, the base of a suite over loaded bundles, and
// LevelHub, a headless game for tests of a level on its built bundle, and LevelHubTest, a suite
// base around one.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/asset_library.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "engine/display/clip.h"
#include "engine/platform/app.h"
#include "game/Game.h"
#include "game/utils/TovuSDKConfig.h"
#include "sdk/TovuSDK.h"

namespace art_test {

inline const std::string kAssets = TOVU_BINARY_DIR "/assets";

// The triple of bundle `name`, as the game queues it.
inline std::vector<std::string> bundleFiles(const std::string& name) {
  std::vector<std::string> files;
  for (const char* ext : {".xml", ".png", ".bytes"}) files.push_back(name + "/" + name + ext);
  return files;
}

// The common level bundle with its fifteen loose pictures.
inline std::vector<std::string> commonFiles() {
  auto files = bundleFiles("LevelCommonMenu");
  for (const char* n : {"img_bgGreen", "img_bgYellow", "img_manDie", "img_left", "img_right", "img_light",
                        "img_fight1", "img_fight2", "img_b1", "img_b2", "img_y1", "img_y2", "img_y3", "img_y4",
                        "img_y5"})
    files.push_back(std::string("LevelCommonMenu/big_images/") + n + ".png");
  return files;
}

// The files of the list that the build has not made, separated by blanks.
inline std::string missingOf(const std::vector<std::string>& files) {
  std::string missing;
  for (const auto& f : files)
    if (!std::filesystem::exists(std::filesystem::path(kAssets) / f)) missing += f + " ";
  return missing;
}

// Runs `step` (with real time in between for the loader threads) until `done`; false after 20 s.
inline bool waitFor(const std::function<void()>& step, const std::function<bool()>& done) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    step();
  }
  return true;
}

// The frame index where the segment of `label` ends (the last frame of the clip for the last one).
inline int segmentEnd(const engine::Clip* clip, const char* label) {
  const int start = clip->labelFrame(label);
  for (const auto& l : clip->timeline()->labels())
    if (l.frame > start) return l.frame - 1;
  return clip->totalFrames() - 1;
}

// Base of a suite over bundles as the build ships them: SetUpTestSuite calls load() once with
// every bundle (each with its files), and each test's SetUp calls requireLoaded(), which stops
// the test when a file was not built, the load did not finish, or the load logged anything.
//   class FoxArt : public art_test::BundleSuite {
//    protected:
//     static void SetUpTestSuite() { load({{"GameSceneGumiho", bundleFiles("GameSceneGumiho")}}); }
//     void SetUp() override { ASSERT_NO_FATAL_FAILURE(requireLoaded()); scene_ = lib()->createSprite(...); }
//   };
struct BundleState {
  std::unique_ptr<engine::AssetLibrary> lib;
  bool loaded = false;
  std::string missing;
  std::vector<std::string> log;
};

class BundleSuite : public ::testing::Test {
 protected:
  struct Entry {
    std::string bundle;  // empty: loose files
    std::vector<std::string> files;
  };
  static void load(const std::vector<Entry>& entries) {
    state_ = BundleState{};
    for (const auto& e : entries) state_.missing += missingOf(e.files);
    if (!state_.missing.empty()) return;
    state_.lib = std::make_unique<engine::AssetLibrary>(kAssets);
    engine::LogCapture cap;
    for (const auto& e : entries)
      if (!(e.bundle.empty() ? state_.lib->enqueue(e.files) : state_.lib->enqueueBundle(e.bundle, e.files, 60)))
        state_.log.push_back("could not queue " + e.bundle);
    bool done = false;
    state_.lib->loadQueue([&](double p) { done = p >= 1.0; });
    state_.loaded = waitFor([] { state_.lib->update(); }, [&] { return done; });
    for (const auto& line : cap.lines()) state_.log.push_back(line);
  }
  static void TearDownTestSuite() { state_ = BundleState{}; }

  static void requireLoaded() {
    ASSERT_TRUE(state_.missing.empty()) << "build the assets first; missing: " << state_.missing;
    ASSERT_TRUE(state_.loaded) << "the load did not finish";
    for (const auto& line : state_.log) ADD_FAILURE() << "load logged: " << line;
  }
  static engine::AssetLibrary* lib() { return state_.lib.get(); }

 private:
  static inline BundleState state_;
};

// A headless game on the built assets for level tests: the stage with the game root, a
// temporary store, the recording mixer, no native services and the common level bundle. A level
// placed through it is the hub's current level, as the hub places one.
//   art_test::LevelHub hub;
//   ASSERT_TRUE(hub.start());
//   auto level = hub.place<GameSceneSomething>();
//   ASSERT_TRUE(hub.tickUntil([&] { return level->ready(); }));
class LevelHub {
 public:
  struct Options {
    int width = 1280, height = 720;
    // A window (on SDL's offscreen video driver unless another is set) lets a test push SDL
    // events through the platform layer and run its loop.
    bool window = false;
    std::string assetDir = kAssets;
    bool common = true;  // load the common level bundle
  };
  // False when an asset is missing, no window can be made or the common bundle does not load.
  bool start() { return start(Options{}); }
  bool start(const Options& o) {
    if (o.common && !missingOf(commonFiles()).empty()) return false;
    static std::mt19937 rng(std::random_device{}());
    dir_ = std::filesystem::temp_directory_path() / ("tovu-levelhub-" + std::to_string(rng()));
    std::filesystem::create_directories(dir_);
    if (o.window) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    app_ = engine::App::create({.mode = o.window ? engine::App::Mode::Window : engine::App::Mode::Headless,
                                .width = o.width, .height = o.height, .gl = o.window});
    if (!app_) return false;
    engine::Mixer::instance().start("record");
    assets_ = std::make_unique<engine::AssetLibrary>(o.assetDir);
    Game::app = app_.get();
    Game::assets = assets_.get();
    Game::openStore(dir_.string());
    Game::clock = [this] { return 1.7e12 + app_->ticks() * 1000.0 / 60; };
    TovuSDKConfig::resetForTests();
    TovuSDK::resetForTests();
    auto root = std::make_shared<ToolsRef>();
    app_->stage().addChild(root);
    Game::initRoot(root);
    if (!o.common) return true;
    assets_->enqueueBundle("LevelCommonMenu", commonFiles(), 60);
    bool done = false;
    assets_->loadQueue([&](double p) { done = done || p >= 1; });
    return tickUntil([&] { return done; });
  }
  void stop() {
    if (!app_) return;
    Game::shutdown();
    TovuSDKConfig::resetForTests();
    TovuSDK::resetForTests();
    Game::clock = nullptr;
    Game::app = nullptr;
    Game::assets = nullptr;
    assets_.reset();
    engine::Mixer::instance().stopAll();
    app_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ~LevelHub() { stop(); }

  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      app_->tick();
      assets_->update();
      engine::Mixer::instance().update();
    }
  }
  // Ticks (with real time in between for the loader threads) until `done`; false after 20 s.
  bool tickUntil(const std::function<bool()>& done) { return waitFor([this] { tick(); }, done); }

  template <class L>
  std::shared_ptr<L> place() {
    auto level = std::make_shared<L>();
    Game::root->addChild(level);
    Game::currentLevel = level;
    return level;
  }
  // Takes every level and screen off the root.
  void clear() { Game::root->removeChildren(true); }
  engine::App& app() { return *app_; }

  // Window hubs: runs the app's own loop and hands SDL the events one at a time, the next only
  // once the loop has taken the last (a loaded machine may run several ticks in one turn), then
  // quits `idleTicks` ticks after the last. False when the loop ended before every event went in.
  bool runLoopWith(std::vector<SDL_Event> events, int idleTicks = 5) {
    size_t next = 0;
    int idle = 0;
    app_->onTickEnd = [&] {
      if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return;
      if (next < events.size()) {
        SDL_PushEvent(&events[next++]);
      } else if (++idle == idleTicks) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      }
    };
    app_->run();
    app_->onTickEnd = nullptr;
    return next == events.size();
  }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<engine::App> app_;
  std::unique_ptr<engine::AssetLibrary> assets_;
};

// Base of a suite that plays a level on a LevelHub started for each test.
//   class WaterLevel : public art_test::LevelHubTest {};
//   TEST_F(WaterLevel, X) { auto level = place<GameSceneWater>([](auto& l) { return l.numChildren() > 1; }); }
class LevelHubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = missingOf(commonFiles());
    ASSERT_TRUE(missing.empty()) << "build the assets first; missing: " << missing;
    ASSERT_TRUE(hub_.start()) << "the common level bundle did not load";
  }
  void TearDown() override { hub_.stop(); }

  // A new hub on `assetDir`, with the common level bundle loaded when `common`.
  void start(const std::string& assetDir, bool common) {
    ASSERT_TRUE(hub_.start({.assetDir = assetDir, .common = common}));
  }
  void stop() { hub_.stop(); }
  void tick(int n = 1) { hub_.tick(n); }
  bool tickUntil(const std::function<bool()>& done) { return hub_.tickUntil(done); }
  // A level of class L placed under the root as the hub places one, ticked until `ready`.
  template <class L>
  std::shared_ptr<L> place(const std::function<bool(L&)>& ready) {
    auto level = hub_.place<L>();
    EXPECT_TRUE(tickUntil([&] { return ready(*level); }));
    return level;
  }
  void clear() { hub_.clear(); }
  engine::App* app() { return &hub_.app(); }

  LevelHub hub_;
};

}  // namespace art_test
