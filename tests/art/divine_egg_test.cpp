// The divine bird's egg as the build ships it: the scene sprite holds every instance name and
// label the level plays, the frames its scripts wait for lie inside the labels they belong to,
// and the things a player touches are big enough.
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
#include "engine/display/image.h"
#include "art_fixture.h"

namespace {

namespace fs = std::filesystem;
using engine::Clip;
using engine::Image;
using engine::Rect;
using engine::Sprite;

const std::string kAssets = TOVU_BINARY_DIR "/assets";
const std::string kTag = "GameSceneFourteen";

std::vector<std::string> bundleFiles() {
  std::vector<std::string> files;
  for (const char* ext : {".xml", ".png", ".bytes"}) files.push_back(kTag + "/" + kTag + ext);
  return files;
}

class DivineEggArt : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const auto& f : bundleFiles())
      if (!fs::exists(fs::path(kAssets) / f)) missing_ += f + " ";
    if (!missing_.empty()) return;
    lib_ = new engine::AssetLibrary(kAssets);
    engine::LogCapture cap;
    lib_->enqueueBundle(kTag, bundleFiles(), 60);
    bool done = false;
    lib_->loadQueue([&](double p) { done = p >= 1.0; });
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lib_->update();
    }
    loaded_ = done;
    loadLog_ = cap.lines();
  }
  static void TearDownTestSuite() {
    delete lib_;
    lib_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(missing_.empty()) << "build the bundle first (target bundle_GameSceneFourteen); missing: " << missing_;
    ASSERT_TRUE(loaded_) << "the load did not finish";
    for (const auto& line : loadLog_) ADD_FAILURE() << "load logged: " << line;
    scene_ = lib_->getBundle(kTag)->createSprite("spr_game");
    ASSERT_NE(scene_, nullptr);
  }
  Clip* clip(const char* name) const { return scene_->childByName<Clip>(name); }

  static engine::AssetLibrary* lib_;
  static bool loaded_;
  static std::string missing_;
  static std::vector<std::string> loadLog_;
  std::shared_ptr<Sprite> scene_;
};

engine::AssetLibrary* DivineEggArt::lib_ = nullptr;
bool DivineEggArt::loaded_ = false;
std::string DivineEggArt::missing_;
std::vector<std::string> DivineEggArt::loadLog_;

TEST_F(DivineEggArt, SceneHoldsEveryNamedPieceWithTheLabelsTheScriptPlays) {
  struct Case {
    const char* clip;
    std::vector<const char*> labels;
  } cases[] = {
      {"xiaotovu", {"normal", "fu", "meng3", "jian", "diu1", "diu2", "die", "bao", "baoqi", "ren", "mengbi",
                    "jianjiyi", "xiu", "hei"}},
      {"egg", {"normal", "lie", "light", "beidiu", "chenxiaqu", "sq", "shu"}},
      {"xiaoniao", {"normal", "fei"}},
      {"yan", {"normal"}},
      {"guang", {}},
      {"pen", {"normal"}},
      {"feiji", {"normal", "buding"}},
  };
  for (const auto& c : cases) {
    Clip* k = clip(c.clip);
    ASSERT_NE(k, nullptr) << c.clip;
    for (const char* l : c.labels) EXPECT_TRUE(k->hasLabel(l)) << c.clip << " " << l;
  }
  for (const char* n : {"jiyi", "shitou", "yongjian"}) EXPECT_NE(scene_->childByName<Image>(n), nullptr) << n;
}

// Frame scripts count from 1 over the whole clip: each scripted frame must fall inside the
// segment that is playing when the script waits for it.
TEST_F(DivineEggArt, ScriptedFramesFallInsideTheirLabels) {
  struct Case {
    const char* clip;
    const char* label;
    int frame;
  } cases[] = {
      {"egg", "light", 40}, {"egg", "light", 60}, {"egg", "chenxiaqu", 102}, {"pen", "normal", 44},
      {"xiaotovu", "hei", 104},
  };
  for (const auto& c : cases) {
    Clip* k = clip(c.clip);
    ASSERT_NE(k, nullptr) << c.clip;
    EXPECT_GE(c.frame - 1, k->labelFrame(c.label)) << c.clip << " " << c.frame;
    EXPECT_LE(c.frame - 1, art_test::segmentEnd(k, c.label)) << c.clip << " " << c.frame;
  }
}

TEST_F(DivineEggArt, TouchTargetsAreBigEnoughAndApart) {
  clip("xiaotovu")->gotoAndStop("normal");
  clip("egg")->gotoAndStop("normal");
  for (const char* n : {"xiaotovu", "jiyi", "shitou", "yongjian"}) {
    Rect r = scene_->childByName(n)->getBounds(scene_.get());
    EXPECT_GE(r.width, 60) << n;
    EXPECT_GE(r.height, 60) << n;
  }
  // At the start the hero must not already lie on the egg, or the first drop would win.
  Rect hero = clip("xiaotovu")->getBounds(scene_.get());
  Rect egg = clip("egg")->getBounds(scene_.get());
  EXPECT_FALSE(hero.intersects(egg));
}

}  // namespace
