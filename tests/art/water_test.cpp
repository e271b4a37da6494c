// Taming the flood as the build ships it: the scene clip holds every child the level looks up,
// with the labels it plays and the frames its frame scripts wait for inside their segments; the
// three things a player may touch are big enough, and the scene fills the widest stage. Then
// the level on that bundle, for what play scripts cannot see: the touch targets stay uncovered
// by the water's pictures, the flood sinks behind the bank and the stone on every path that
// drowns the village, and a level without its scene still ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/display/clip.h"
#include "game/Game.h"
#include "game/level/GameSceneWater.h"
#include "art_fixture.h"

namespace {

using namespace art_test;
using engine::Clip;
using engine::DisplayObject;
using engine::Rect;
using engine::Sprite;
using engine::TouchPhase;

const std::string kTag = "GameSceneWater";

// The first frame after the segment that starts at `label`'s frame.
int segmentEnd(const Clip* clip, const char* label) {
  const int start = clip->labelFrame(label);
  int end = clip->totalFrames();
  for (const auto& l : clip->timeline()->labels())
    if (l.frame > start && l.frame < end) end = l.frame;
  return end;
}

// ---- the bundle ----

class WaterArt : public BundleSuite {
 protected:
  static void SetUpTestSuite() { load({{kTag, bundleFiles(kTag)}}); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(requireLoaded());
    scene_ = lib()->getBundle(kTag)->createClip("mc_bg");
    ASSERT_NE(scene_, nullptr);
  }
  Clip* clip(const char* name) const { return scene_->childByName<Clip>(name); }
  std::shared_ptr<Clip> scene_;
};

TEST_F(WaterArt, ClipsHaveEveryLabelTheScriptPlays) {
  struct Case {
    const char* clip;
    std::vector<const char*> labels;
  } cases[] = {
      {"xiaotovu", {"daiji", "bian", "cry", "happy"}},
      {"water", {"start", "start2", "start3", "piao", "dao"}},
      {"stone", {"light"}},
      {"lake", {}},
  };
  for (const auto& c : cases) {
    auto* cl = clip(c.clip);
    ASSERT_NE(cl, nullptr) << c.clip;
    for (const char* l : c.labels) EXPECT_TRUE(cl->hasLabel(l)) << c.clip << " " << l;
  }
  for (const char* bank : {"b1", "b2"}) EXPECT_NE(scene_->childByName(bank), nullptr) << bank;
  // Frame index 0 is the resting look: the hero standing still, the stone on the bank, the river.
  EXPECT_EQ(clip("xiaotovu")->labelFrame("daiji"), 0);
  EXPECT_GT(clip("stone")->labelFrame("light"), 0);
  EXPECT_GT(clip("water")->labelFrame("start"), 0);
}

// Frame scripts count the water's frames from 1 over its whole timeline; each must fall inside
// the segment that plays when it is meant to fire, or it never fires.
TEST_F(WaterArt, ScriptedWaterFramesFallInsideTheirSegments) {
  auto* water = clip("water");
  ASSERT_NE(water, nullptr);
  struct Case {
    const char* label;
    std::vector<int> frames;
  } cases[] = {
      {"start", {10, 39}},  // behind the bank; the stone's flood turns to "piao" at 39
      {"start2", {85, 119}},
  };
  for (const auto& c : cases) {
    const int start = water->labelFrame(c.label), end = segmentEnd(water, c.label);
    for (int f : c.frames) {
      EXPECT_GE(f - 1, start) << c.label << " " << f;
      EXPECT_LT(f - 1, end) << c.label << " " << f;
    }
  }
  // The stone's flood plays from frame index 9 on: that is inside the rising flood too.
  EXPECT_LE(water->labelFrame("start"), 9);
  EXPECT_GT(segmentEnd(water, "start"), 9);
}

TEST_F(WaterArt, TouchTargetsAreBigEnough) {
  for (const char* n : {"xiaotovu", "lake", "stone"}) {
    Rect r = scene_->childByName(n)->getBounds(scene_.get());
    EXPECT_GE(r.width, 60) << n;
    EXPECT_GE(r.height, 60) << n;
  }
}

// The level hangs the 605-wide scene by the middle of its top edge at the top centre of the
// stage: its backdrop must reach both sides of the widest stage (1766) and its bottom (795).
TEST_F(WaterArt, SceneFillsTheWidestStage) {
  const Rect b = scene_->localBounds();
  const float margin = (1766 - 605) / 2.0f;
  EXPECT_LE(b.x, -margin);
  EXPECT_GE(b.x + b.width, 605 + margin);
  EXPECT_LE(b.y, 0);
  EXPECT_GE(b.y + b.height, 795);
}

// ---- the level on that bundle ----

class WaterLevel : public LevelHubTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LevelHubTest::SetUp());
    const std::string missing = missingOf(bundleFiles(kTag));
    ASSERT_TRUE(missing.empty()) << "build the assets first; missing: " << missing;
  }
  void placeLevel() {
    level_ = place<GameSceneWater>([this](GameSceneWater& l) { return (scene_ = findScene(l)) != nullptr; });
  }
  static Clip* findScene(GameSceneWater& level) {
    for (const auto& c : level.children())
      if (auto* s = dynamic_cast<Clip*>(c.get()); s && s->childByName("water")) return s;
    return nullptr;
  }
  DisplayObject* child(const char* name) const { return scene_->childByName(name); }
  int depth(const char* name) const { return scene_->childIndex(child(name)); }
  void touch(const char* name) {
    const auto p = child(name)->getBounds(nullptr).center();
    app()->injectTouch(1, TouchPhase::Began, p.x, p.y);
    tick();
    app()->injectTouch(1, TouchPhase::Ended, p.x, p.y);
    tick();
  }
  // What a finger at the centre of `name` touches, as the stage's hit test answers.
  bool answersAtCentre(const char* name) const {
    DisplayObject* target = child(name);
    for (DisplayObject* hit = Game::stage()->hitTest(target->getBounds(nullptr).center()); hit; hit = hit->parent())
      if (hit == target) return true;
    return false;
  }

  std::shared_ptr<GameSceneWater> level_;
  Clip* scene_ = nullptr;
};

TEST_F(WaterLevel, TouchTargetsStayUncoveredAtRestAndWithTheChannelOpen) {
  placeLevel();
  for (const char* n : {"xiaotovu", "lake", "stone"}) EXPECT_TRUE(answersAtCentre(n)) << n << " at rest";
  touch("xiaotovu");
  ASSERT_TRUE(tickUntil([&] { return level_->tiltArmed(); }));
  for (const char* n : {"xiaotovu", "lake", "stone"}) EXPECT_TRUE(answersAtCentre(n)) << n << " with the channel open";
}

// At the start the bank under the stone lies just below it and the water in front of both; when
// the flood rises the water goes behind them, while the other bank and the hero stay in front.
TEST_F(WaterLevel, TheFloodSinksBehindTheBankAndTheStone) {
  struct Case {
    const char* touched;  // nothing: the time-out
    int frame;            // the water's frame script that moves it (counted from 1)
  } cases[] = {{nullptr, 10}, {"lake", 119}, {"stone", 10}};
  for (const auto& c : cases) {
    const std::string what = c.touched ? c.touched : "time-out";
    placeLevel();
    ASSERT_NE(scene_, nullptr) << what;
    EXPECT_EQ(depth("b2") + 1, depth("stone")) << what;
    EXPECT_GT(depth("water"), depth("stone")) << what;
    if (c.touched) touch(c.touched);
    auto* water = static_cast<Clip*>(child("water"));
    ASSERT_TRUE(tickUntil([&] { return water->visible() && water->currentFrame() >= c.frame; })) << what;
    tick();
    EXPECT_EQ(depth("water") + 1, depth("b2")) << what;
    EXPECT_LT(depth("b2"), depth("stone")) << what;
    EXPECT_LT(depth("stone"), depth("b1")) << what;
    EXPECT_LT(depth("b1"), depth("xiaotovu")) << what;
    clear();
    level_.reset();
    scene_ = nullptr;
  }
}

// Without its scene the level logs what it misses and still ends in the flood's loss.
TEST_F(WaterLevel, WithoutItsSceneTheFloodStillEnds) {
  stop();
  const auto empty = std::filesystem::temp_directory_path() / "tovu-water-empty";
  std::filesystem::create_directories(empty);
  ASSERT_NO_FATAL_FAILURE(start(empty.string(), false));
  engine::LogCapture cap;
  level_ = place<GameSceneWater>([&](GameSceneWater&) { return cap.contains("GameSceneWater 没有场景 mc_bg"); });
  tick(60 * 9);
  EXPECT_EQ(level_->gameState(), "");
  tick(60 * 2);
  EXPECT_EQ(level_->gameMessage(), GameSceneWater::kTimeoutMessage);
  std::error_code ec;
  std::filesystem::remove_all(empty, ec);
}

}  // namespace
