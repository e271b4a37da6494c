// The cowherd level's bundle as the build ships it: it loads through the asset library, its
// scene clip holds every child the level script looks up, the hero's labels hold the frames the
// script reacts to, the depths the script moves the hero between are in the right order, and
// the hero's clip takes over the crow and the cow where the script hides them.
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

#include "art_fixture.h"

namespace {

using namespace art_test;

namespace fs = std::filesystem;
using engine::AssetLibrary;
using engine::Clip;
using engine::DisplayObject;
using engine::Rect;

const std::string kBundle = "GameSceneCowBoy";

class CowBoyArt : public BundleSuite {
 protected:
  static void SetUpTestSuite() { load({{kBundle, bundleFiles(kBundle)}}); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(requireLoaded());
    scene_ = lib()->createClip("mc_bg");
    ASSERT_NE(scene_, nullptr);
  }

  Clip* child(const char* name) const { return scene_->childByName<Clip>(name); }

  std::shared_ptr<Clip> scene_;
};

bool covers(const Rect& outer, const Rect& inner) {
  return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.width >= inner.x + inner.width &&
         outer.y + outer.height >= inner.y + inner.height;
}

TEST_F(CowBoyArt, SceneHoldsEveryChildTheScriptUses) {
  EXPECT_EQ(scene_->totalFrames(), 1) << "a scene clip that plays on would undo the script's changes";
  for (const char* name : {"girl", "cow", "xiaotovu", "star", "wuya", "food"}) EXPECT_NE(child(name), nullptr) << name;
  EXPECT_NE(scene_->childByName("hill"), nullptr);
}

TEST_F(CowBoyArt, LabelsHoldTheScriptedFrames) {
  struct Case {
    const char* clip;
    const char* label;
    std::vector<int> frames;  // counted from 1, as the frame scripts count
  } cases[] = {
      {"xiaotovu", "daiji", {1}},
      {"xiaotovu", "walk1", {55, 96, 156, 183}},
      {"xiaotovu", "walk2", {260, 290, 315, 365, 400}},
      {"xiaotovu", "walk3", {450}},
      {"xiaotovu", "drop", {497}},
      {"xiaotovu", "win", {570, 645, 709, 802}},
      {"cow", "daiji", {}},
      {"cow", "nofood", {}},
      {"star", "disappear", {}},
      {"star", "happy", {}},
      {"wuya", "daiji", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.clip) + " " + c.label);
    Clip* clip = child(c.clip);
    ASSERT_NE(clip, nullptr);
    const int start = clip->labelFrame(c.label);
    ASSERT_GE(start, 0);
    int end = clip->totalFrames();
    for (const auto& l : clip->timeline()->labels())
      if (l.frame > start) end = std::min(end, l.frame);
    for (int f : c.frames) {
      EXPECT_GE(f - 1, start) << f;
      EXPECT_LT(f - 1, end) << f;
    }
    // The hero must still be on screen after the last scripted frame of a segment.
    if (!c.frames.empty()) {
      EXPECT_GT(end, c.frames.back()) << "the segment ends on its last scripted frame";
    }
  }
  EXPECT_GE(child("girl")->totalFrames(), 2) << "waiting at frame 0, met at frame 1";
}

TEST_F(CowBoyArt, DepthsTheScriptMovesBetween) {
  auto at = [&](const char* name) { return scene_->childIndex(scene_->childByName(name)); };
  // The hero goes to the hill's or the girl's slot: only from above do they cover him then.
  EXPECT_LT(at("hill"), at("xiaotovu"));
  EXPECT_LT(at("girl"), at("xiaotovu"));
  EXPECT_LT(at("wuya"), at("xiaotovu"));
  // The bag lies on the cow's back and is dragged over the hero.
  EXPECT_GT(at("food"), at("cow"));
  EXPECT_GT(at("food"), at("xiaotovu"));
}

TEST_F(CowBoyArt, TouchTargetsAreBigAndTheFeedStartsClearOfTheHero) {
  Clip* hero = child("xiaotovu");
  hero->gotoAndStop(0);
  for (const char* name : {"xiaotovu", "cow", "star", "food"}) {
    Rect r = child(name)->getBounds(scene_.get());
    EXPECT_GE(r.width, 60) << name;
    EXPECT_GE(r.height, 60) << name;
  }
  // Else a plain tap on the feed would already win.
  for (int frame : {0, hero->labelFrame("daiji") + 15}) {
    hero->gotoAndStop(frame);
    EXPECT_FALSE(child("food")->getBounds(scene_.get()).intersects(hero->getBounds(scene_.get()))) << frame;
  }
}

TEST_F(CowBoyArt, HeroTakesOverWhereTheScriptHidesTheCrowAndTheCow) {
  Clip* hero = child("xiaotovu");
  struct Case {
    const char* hidden;
    int frame;  // from 1
  } cases[] = {{"wuya", 96}, {"cow", 260}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hidden);
    Rect gone = child(c.hidden)->getBounds(scene_.get());
    hero->gotoAndStop(c.frame - 1);
    Rect shown = hero->getBounds(scene_.get());
    // Allow a few units for the pose the hidden clip happened to be in.
    Rect inner{gone.x + 8, gone.y + 8, gone.width - 16, gone.height - 16};
    EXPECT_TRUE(covers(shown, inner)) << "the hero's clip does not draw it in its place";
  }
}

}  // namespace
