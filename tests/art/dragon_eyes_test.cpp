// Dotting the dragon's eyes as the build ships it: the scene sprite holds every instance name and
// label the level plays, the frames its scripts wait for lie inside their segments, the segments
// the script holds last until it moves on, the things a player touches are big enough and
// uncovered, the goddess's bag shows exactly in the labels where she still has it, and the
// backdrop fills the widest stage. Then the level on that bundle, for what play scripts cannot
// see: the slap and the struck figure fly out where the hero stands.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "art_fixture.h"
#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "engine/display/stage.h"
#include "game/level/GameSceneNine.h"

namespace {

using namespace art_test;
using engine::Clip;
using engine::DisplayObject;
using engine::Image;
using engine::Rect;
using engine::Sprite;
using engine::TouchPhase;

const std::string kTag = "GameSceneNine";

class DragonEyesArt : public BundleSuite {
 protected:
  static void SetUpTestSuite() { load({{kTag, bundleFiles(kTag)}, {"LevelCommonMenu", commonFiles()}}); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(requireLoaded());
    scene_ = lib()->getBundle(kTag)->createSprite("spr_game");
    ASSERT_NE(scene_, nullptr);
  }
  Clip* clip(const char* name) const { return scene_->childByName<Clip>(name); }
  std::shared_ptr<Sprite> scene_;
};

TEST_F(DragonEyesArt, SceneHoldsEveryNamedPieceWithTheLabelsTheScriptPlays) {
  struct Case {
    const char* clip;
    std::vector<const char*> labels;
  } cases[] = {
      {"xiaotovu", {"normal", "walk", "walk2", "shuai", "ku", "nabi", "pai", "zasi", "jingdai"}},
      {"girl", {"normal", "sq", "da2", "wuyu", "wbwuyu", "zou", "yao", "wubao", "xiao", "hua", "jing"}},
      {"shizhuo", {"normal", "fan1", "fan2"}},
      {"long", {"normal", "left", "eye", "fly"}},
      {"yan", {"normal"}},
  };
  for (const auto& c : cases) {
    Clip* k = clip(c.clip);
    ASSERT_NE(k, nullptr) << c.clip;
    for (const char* l : c.labels) EXPECT_TRUE(k->hasLabel(l)) << c.clip << " " << l;
  }
  for (const char* n : {"yanmo", "qiangshi", "maobi", "bao", "caibi", "lw"})
    EXPECT_NE(scene_->childByName<Image>(n), nullptr) << n;
}

// Frame scripts count from 1 over the whole clip: the make-up ends at its frame 63, the smoke
// puffs of the win change what they cover at 25 and are done at 34.
TEST_F(DragonEyesArt, ScriptedFramesFallInsideTheirSegments) {
  Clip* makeUp = clip("yan");
  EXPECT_LE(63 - 1, segmentEnd(makeUp, "normal"));
  auto smoke = lib()->getBundle("LevelCommonMenu")->createClip("mc_yanwu");
  ASSERT_NE(smoke, nullptr);
  EXPECT_LE(34 - 1, smoke->totalFrames() - 1);
}

// Segments the script leaves playing while it waits must not loop back to their start before it
// moves on (their length in frames at 60 per second).
TEST_F(DragonEyesArt, HeldSegmentsOutlastTheScriptsWaits) {
  struct Case {
    const char* clip;
    const char* label;
    int frames;  // how long the script leaves it playing
  } cases[] = {
      {"xiaotovu", "nabi", 222},  // the walk to the dragon, the dab and the goddess's walk
      {"xiaotovu", "zasi", 36},
      {"girl", "da2", 168},       // the struck figure's rise and fall, then the half second
      {"girl", "wubao", 60},      // her start and look at the bag before she settles
  };
  for (const auto& c : cases) {
    Clip* k = clip(c.clip);
    EXPECT_GE(segmentEnd(k, c.label) - k->labelFrame(c.label) + 1, c.frames) << c.clip << " " << c.label;
  }
}

TEST_F(DragonEyesArt, TouchTargetsAreBigEnoughAndUncovered) {
  for (const char* n : {"yanmo", "maobi", "long", "lw", "caibi"}) {
    Rect r = scene_->childByName(n)->getBounds(scene_.get());
    EXPECT_GE(r.width, 60) << n;
    EXPECT_GE(r.height, 60) << n;
  }
  // Nothing drawn above a target covers it: the hero stands clear of the table's inkstone and
  // brush, and the pencil lies clear of the bag spot it is shown after.
  const int n = scene_->numChildren();
  for (const char* name : {"yanmo", "maobi", "long", "lw", "caibi"}) {
    DisplayObject* target = scene_->childByName(name);
    const Rect r = target->getBounds(scene_.get());
    for (int i = scene_->childIndex(target) + 1; i < n; ++i) {
      DisplayObject* above = scene_->childAt(i);
      const std::string other = above->name().value_or("");
      if (other == "bao" || other == "caibi" || other == "yan" || other == "lw") continue;  // hidden at the start
      EXPECT_FALSE(r.intersects(above->getBounds(scene_.get()))) << name << " under " << other;
    }
  }
}

// The goddess's bag hangs at her hip exactly where she still has it, and the bag spot lies on it.
TEST_F(DragonEyesArt, TheBagShowsWhereTheGoddessStillHasIt) {
  Clip* girl = clip("girl");
  for (const char* l : {"normal", "sq", "da2", "wuyu", "zou", "yao"}) {
    girl->gotoAndStop(l);
    DisplayObject* bag = girl->childByName("girlBag");
    EXPECT_TRUE(bag && bag->shown()) << l;
  }
  for (const char* l : {"wbwuyu", "wubao", "xiao", "hua", "jing"}) {
    girl->gotoAndStop(l);
    DisplayObject* bag = girl->childByName("girlBag");
    EXPECT_TRUE(bag == nullptr || !bag->shown()) << l;
  }
  girl->gotoAndStop("normal");
  const Rect bag = girl->childByName("girlBag")->getBounds(scene_.get());
  const Rect spot = scene_->childByName("lw")->getBounds(scene_.get());
  EXPECT_TRUE(spot.contains(bag.center())) << "the bag spot is off the bag";
}

// The level centres the scene's bounds on the stage; the backdrop must reach both sides of the
// widest stage (1766) and its whole height.
TEST_F(DragonEyesArt, SceneFillsTheWidestStage) {
  const Rect b = scene_->getBounds(scene_.get());
  EXPECT_GE(b.width, 1766);
  EXPECT_GE(b.height, 795);
}

// ---- the level on that bundle ----

class DragonEyesLevel : public LevelHubTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LevelHubTest::SetUp());
    const std::string missing = missingOf(bundleFiles(kTag));
    ASSERT_TRUE(missing.empty()) << "build the assets first; missing: " << missing;
    level_ = place<GameSceneNine>([this](GameSceneNine& l) { return (scene_ = findScene(l)) != nullptr; });
    ASSERT_NE(scene_, nullptr);
  }
  static Sprite* findScene(GameSceneNine& level) {
    for (const auto& c : level.children())
      if (auto* s = dynamic_cast<Sprite*>(c.get()); s && s->childByName("xiaotovu")) return s;
    return nullptr;
  }
  void touch(const char* name) {
    const auto p = scene_->childByName(name)->getBounds(nullptr).center();
    app()->injectTouch(1, TouchPhase::Began, p.x, p.y);
    tick();
    app()->injectTouch(1, TouchPhase::Ended, p.x, p.y);
    tick();
  }

  std::shared_ptr<GameSceneNine> level_;
  Sprite* scene_ = nullptr;
};

// The slapping palm and the struck figure go on the level, out of the scene: they must fly out
// where the hero stands on the stage, 100 to his left, not at his scene coordinates.
TEST_F(DragonEyesLevel, TheSlapFliesOutWhereTheHeroStands) {
  touch("yanmo");
  DisplayObject* hero = scene_->childByName("xiaotovu");
  ASSERT_TRUE(tickUntil([&] { return !hero->visible(); }));
  const float heroX = scene_->localToGlobal({hero->x(), hero->y()}).x;
  const int sceneAt = level_->childIndex(scene_);
  std::vector<DisplayObject*> flung;
  for (int i = sceneAt + 1; i < level_->numChildren(); ++i)
    if (auto* img = dynamic_cast<Image*>(level_->childAt(i))) flung.push_back(img);
  ASSERT_EQ(flung.size(), 2u) << "the palm and the struck figure";
  for (DisplayObject* d : flung) {
    const auto c = d->getBounds(nullptr).center();
    EXPECT_NEAR(c.x, heroX - 100, 2);
  }
}

}  // namespace
