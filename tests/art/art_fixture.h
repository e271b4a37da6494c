// Shared by the bundle tests: where the built assets are, a bundle's files, waiting for the
// asset library's loader threads, and BundleSuite, the base of a suite over loaded bundles.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/asset_library.h"
#include "engine/core/log.h"
#include "engine/display/clip.h"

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

}  // namespace art_test
