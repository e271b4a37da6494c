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

#include "art_fixture.h"

namespace {

using namespace art_test;

namespace fs = std::filesystem;
using engine::Clip;
using engine::Rect;
using engine::Sprite;

const std::string kTag = "GameSceneBirth";

class BirthArt : public BundleSuite {
 protected:
  static void SetUpTestSuite() { load({{kTag, bundleFiles(kTag)}}); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(requireLoaded());
    scene_ = lib()->getBundle(kTag)->createSprite("spr_game");
    ASSERT_NE(scene_, nullptr);
  }

  std::shared_ptr<Sprite> scene_;
};

TEST_F(BirthArt, SceneHoldsEveryNamedPieceAndTheFlyingFather) {
  for (const char* n : {"man", "wss", "father", "mom", "beizi"}) EXPECT_NE(scene_->childByName<Clip>(n), nullptr) << n;
  for (const char* n : {"dao", "pipe", "wssRect"}) EXPECT_NE(scene_->childByName<engine::Image>(n), nullptr) << n;
  EXPECT_NE(lib()->getBundle(kTag)->createImage(GameSceneBirth::kFatherFlying), nullptr);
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
