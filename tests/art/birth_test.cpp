// The birth as the build ships it: the scene holds every piece the level looks up, every clip
// has the labels the script plays, the frame scripts' frames fall inside the segments they belong
// to, and the things a player touches or drops on are big enough.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/asset_library.h"
#include "engine/core/log.h"
#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "game/level/GameSceneBirth.h"

namespace {

namespace fs = std::filesystem;
using engine::Clip;
using engine::Rect;
using engine::Sprite;

const std::string kAssets = TOVU_BINARY_DIR "/assets";
const std::string kTag = "GameSceneBirth";

std::vector<std::string> bundleFiles() {
  std::vector<std::string> files;
  for (const char* ext : {".xml", ".png", ".bytes"}) files.push_back(kTag + "/" + kTag + ext);
  return files;
}

class BirthArt : public ::testing::Test {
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
      lib_->update();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    loaded_ = done;
    loadLog_ = cap.lines();
  }
  static void TearDownTestSuite() {
    delete lib_;
    lib_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(missing_.empty()) << "build the bundle first (target bundle_GameSceneBirth); missing: " << missing_;
    ASSERT_TRUE(loaded_) << "the load did not finish";
    for (const auto& line : loadLog_) ADD_FAILURE() << "load logged: " << line;
    scene_ = lib_->getBundle(kTag)->createSprite("spr_game");
    ASSERT_NE(scene_, nullptr);
  }

  static engine::AssetLibrary* lib_;
  static bool loaded_;
  static std::string missing_;
  static std::vector<std::string> loadLog_;
  std::shared_ptr<Sprite> scene_;
};

engine::AssetLibrary* BirthArt::lib_ = nullptr;
bool BirthArt::loaded_ = false;
std::string BirthArt::missing_;
std::vector<std::string> BirthArt::loadLog_;

TEST_F(BirthArt, SceneHoldsEveryNamedPieceAndTheFlyingFather) {
  for (const char* n : {"man", "wss", "father", "mom", "beizi"}) EXPECT_NE(scene_->childByName<Clip>(n), nullptr) << n;
  for (const char* n : {"dao", "pipe", "wssRect"}) EXPECT_NE(scene_->childByName<engine::Image>(n), nullptr) << n;
  EXPECT_NE(lib_->getBundle(kTag)->createImage(GameSceneBirth::kFatherFlying), nullptr);
}

TEST_F(BirthArt, ClipsHaveEveryLabelTheScriptPlays) {
  struct Case {
    const char* clip;
    std::vector<const char*> labels;
  } cases[] = {
      {"man", {"normal", "attck"}},
      {"wss", {"normal", "jieDao", "getMan", "getManRun", "zhuanshen", "manBirth"}},
      {"father",
       {"normal", "getDao", "getDao2", "getDao3", "getPipe", "xi", "hit", "lan1", "lan2", "kan_man", "kan_man2"}},
      {"mom", {"normal", "angry", "attck"}},
      {"beizi", {"normal", "move"}},
  };
  for (const auto& c : cases) {
    auto* clip = scene_->childByName<Clip>(c.clip);
    ASSERT_NE(clip, nullptr) << c.clip;
    for (const char* l : c.labels) EXPECT_TRUE(clip->hasLabel(l)) << c.clip << " " << l;
  }
}

// Frame scripts count clip frames from 1 over the whole timeline: each must land inside the
// segment that is playing when it is meant to fire, or it never fires.
TEST_F(BirthArt, FrameScriptsFallInsideTheirSegments) {
  struct Case {
    const char* clip;
    const char* label;
    std::vector<int> frames;
  } cases[] = {
      {"man", "attck", {30, 34, 57}},
      {"father", "xi", {38, 61}},
  };
  for (const auto& c : cases) {
    auto* clip = scene_->childByName<Clip>(c.clip);
    ASSERT_NE(clip, nullptr) << c.clip;
    const int start = clip->labelFrame(c.label);
    ASSERT_GE(start, 0) << c.label;
    int end = clip->totalFrames();
    for (const auto& l : clip->timeline()->labels())
      if (l.frame > start && l.frame < end) end = l.frame;
    for (int f : c.frames) {
      EXPECT_GE(f - 1, start) << c.clip << " " << c.label << " " << f;
      EXPECT_LT(f - 1, end) << c.clip << " " << c.label << " " << f;
    }
  }
}

TEST_F(BirthArt, TouchTargetsAreBigEnoughAndTheBallStartsOffTheDropZone) {
  for (const char* n : {"man", "dao", "pipe", "wssRect"}) {
    Rect r = scene_->childByName(n)->getBounds(scene_.get());
    EXPECT_GE(r.width, 60) << n;
    EXPECT_GE(r.height, 60) << n;
  }
  // Otherwise a plain tap on the ball would already win.
  Rect ball = scene_->childByName("man")->getBounds(scene_.get());
  Rect zone = scene_->childByName("wssRect")->getBounds(scene_.get());
  EXPECT_FALSE(ball.intersects(zone));
  EXPECT_TRUE(zone.contains(scene_->childByName("wss")->getBounds(scene_.get()).center()));
}

}  // namespace
