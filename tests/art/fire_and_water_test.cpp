// Fire against water as the build ships it: the courtyard holds every piece the level looks up,
// every clip has the labels the script plays and the frames its frame scripts wait for, the
// clips that hold their last pose play once, the sign and the two fighters' spots are big enough
// and uncovered, and nothing but the courtyard sets the scene's bounds (the level hangs the scene
// by the middle of its top edge). Then the level on that bundle for what play scripts cannot
// see: the officer at exactly the 600th counted frame, and the endless sounds stopping at the
// step of each outcome that stops them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "art_fixture.h"
#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "game/level/GameSceneFireAndWater.h"

namespace {

using namespace art_test;
using engine::Clip;
using engine::DisplayObject;
using engine::Rect;
using engine::Sprite;

const std::string kTag = "GameSceneFireAndWater";

// ---- the bundle ----

class FireAndWaterArt : public BundleSuite {
 protected:
  static void SetUpTestSuite() { load({{kTag, bundleFiles(kTag)}}); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(requireLoaded());
    scene_ = lib()->getBundle(kTag)->createSprite("spr_game");
    ASSERT_NE(scene_, nullptr);
  }
  Clip* clip(const char* name) const { return scene_->childByName<Clip>(name); }
  std::shared_ptr<Sprite> scene_;
};

TEST_F(FireAndWaterArt, ClipsHaveEveryLabelTheScriptPlays) {
  struct Case {
    const char* clip;
    std::vector<const char*> labels;
  } cases[] = {
      {"man", {"normal", "getOil", "addOil", "powerUp"}},
      {"boy", {"normal", "powerUp", "powerUp2", "ko", "die"}},
      {"girl", {"normal", "happy"}},
      {"wss", {"move", "down"}},
      {"jing", {"normal", "ba"}},
  };
  for (const auto& c : cases) {
    auto* cl = clip(c.clip);
    ASSERT_NE(cl, nullptr) << c.clip;
    for (const char* l : c.labels) EXPECT_TRUE(cl->hasLabel(l)) << c.clip << " " << l;
  }
  for (const char* n : {"manRect", "boyRect"}) EXPECT_NE(scene_->childByName<engine::Image>(n), nullptr) << n;
}

// Frame scripts count clip frames from 1 over the whole timeline: each must land inside the
// segment that is playing when it is meant to fire, or it never fires.
TEST_F(FireAndWaterArt, FrameScriptsFallInsideTheirSegments) {
  struct Case {
    const char* clip;
    const char* label;
    int frame;
  } cases[] = {
      {"jing", "ba", 29},
      {"man", "getOil", 82},
      {"wss", "move", 63},
      {"wss", "down", 110},
  };
  for (const auto& c : cases) {
    auto* cl = clip(c.clip);
    ASSERT_NE(cl, nullptr) << c.clip;
    const int start = cl->labelFrame(c.label);
    ASSERT_GE(start, 0) << c.label;
    int end = cl->totalFrames();
    for (const auto& l : cl->timeline()->labels())
      if (l.frame > start && l.frame < end) end = l.frame;
    EXPECT_GE(c.frame - 1, start) << c.clip << " " << c.label;
    EXPECT_LT(c.frame - 1, end) << c.clip << " " << c.label;
  }
}

// The officer stands where he stopped until his beating, and the hurled sign stays gone: both
// play once. The fight, the cheering and the outcomes loop until the level ends.
TEST_F(FireAndWaterArt, OnlyTheOfficerAndTheSignPlayOnce) {
  for (const char* n : {"wss", "jing"}) EXPECT_FALSE(clip(n)->loop()) << n;
  for (const char* n : {"man", "boy", "girl"}) EXPECT_TRUE(clip(n)->loop()) << n;
}

// A finger on a fighter's body lands on his spot, a finger on the sign on the sign.
TEST_F(FireAndWaterArt, TouchTargetsAreBigEnoughAndUncovered) {
  clip("jing")->setTouchGroup(true);  // as the level makes it
  const Rect sign = scene_->childByName("jing")->getBounds(scene_.get());
  struct Case {
    const char* target;
    engine::Point finger;
  } cases[] = {
      // the fighters' clips stand at their feet; their bodies are 100 above them
      {"manRect", {clip("man")->x(), clip("man")->y() - 100}},
      {"boyRect", {clip("boy")->x(), clip("boy")->y() - 100}},
      {"jing", sign.center()},
  };
  for (const auto& c : cases) {
    DisplayObject* target = scene_->childByName(c.target);
    ASSERT_NE(target, nullptr) << c.target;
    const Rect r = target->getBounds(scene_.get());
    EXPECT_GE(r.width, 60) << c.target;
    EXPECT_GE(r.height, 60) << c.target;
    EXPECT_EQ(scene_->hitTest(c.finger), target) << c.target << " is not under the finger";
    if (target != scene_->childByName("jing")) EXPECT_FALSE(sign.intersects(r)) << c.target;
  }
}

// The level centres the scene on its bounds: they must be the courtyard's, which reaches past
// both sides of the widest stage (1766) and down to the stage's bottom (732 below the top 63).
TEST_F(FireAndWaterArt, TheCourtyardAloneSetsTheScenesBounds) {
  const Rect b = scene_->localBounds();
  EXPECT_FLOAT_EQ(b.x, -370);
  EXPECT_FLOAT_EQ(b.width, 1800);
  EXPECT_FLOAT_EQ(b.y, 0);
  EXPECT_GE(b.height, 795 - 63);
  // The struck figure lands at x 205: where the hero stood.
  EXPECT_NEAR(clip("man")->x(), 205, 30);
}

// ---- the level on that bundle ----

class FireAndWaterLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(missingOf(bundleFiles(kTag)).empty()) << "build the assets first";
    ASSERT_TRUE(hub_.start()) << "the common bundle did not load";
    level_ = hub_.place<GameSceneFireAndWater>();
    ASSERT_TRUE(hub_.tickUntil([&] { return scene() != nullptr; }));
  }
  Sprite* scene() const {
    for (const auto& c : level_->children())
      if (auto* s = dynamic_cast<Sprite*>(c.get()); s && s->childByName("jing")) return s;
    return nullptr;
  }
  Clip* clip(const char* name) const { return scene()->childByName<Clip>(name); }
  bool endlessPlaying() const {
    return level_->getSoundChannel(level_->normalSound1) && level_->getSoundChannel(level_->normalSound2);
  }
  bool endlessStopped() const {
    return !level_->getSoundChannel(level_->normalSound1) && !level_->getSoundChannel(level_->normalSound2);
  }
  // A finger down and up again at a scene point, through the platform's touch input.
  void touchScene(engine::Point p, float dy = 0) {
    const engine::Point g = scene()->localToGlobal(p);
    hub_.app().injectTouch(1, engine::TouchPhase::Began, g.x, g.y);
    hub_.tick();
    if (dy != 0) {
      hub_.app().injectTouch(1, engine::TouchPhase::Moved, g.x, g.y + dy);
      hub_.tick();
    }
    hub_.app().injectTouch(1, engine::TouchPhase::Ended, g.x, g.y + dy);
    hub_.tick();
  }

  LevelHub hub_;
  std::shared_ptr<GameSceneFireAndWater> level_;
};

TEST_F(FireAndWaterLevel, TheOfficerComesAtTheSixHundredthCountedFrame) {
  ASSERT_TRUE(hub_.tickUntil([&] { return level_->curFrame == 599; }));
  EXPECT_FALSE(level_->isOver);
  EXPECT_FALSE(clip("wss")->visible());
  hub_.tick();
  EXPECT_EQ(level_->curFrame, 600);
  EXPECT_TRUE(level_->isOver);
  EXPECT_TRUE(clip("wss")->visible());
  hub_.tick(30);
  EXPECT_EQ(level_->curFrame, 600);  // the count has stopped for good
}

// Each outcome stops the fire and the water at one step of its chain, and not before.
TEST_F(FireAndWaterLevel, TheEndlessSoundsRunUntilTheStepThatStopsThem) {
  struct Case {
    const char* name;
    std::function<void()> start;
    std::function<bool()> step;  // the step of the chain that stops them has come
  } cases[] = {
      {"a fighter touched", [&] { touchScene({600, 520}); }, [&] { return clip("boy")->currentLabel() == "powerUp2"; }},
      {"the sign pulled", [&] { touchScene({860, 450}, -90); },
       [&] { return clip("man")->currentLabel() == "powerUp"; }},
      {"time up", [] {}, [&] { return !clip("man")->visible(); }},
  };
  for (const auto& c : cases) {
    if (!scene()) {
      hub_.clear();
      level_ = hub_.place<GameSceneFireAndWater>();
      ASSERT_TRUE(hub_.tickUntil([&] { return scene() != nullptr; })) << c.name;
    }
    EXPECT_TRUE(endlessPlaying()) << c.name;
    c.start();
    bool early = false;
    ASSERT_TRUE(hub_.tickUntil([&] {
      if (c.step()) return true;
      early = early || !endlessPlaying();
      return false;
    })) << c.name;
    EXPECT_FALSE(early) << c.name << ": stopped before their step";
    EXPECT_TRUE(endlessStopped()) << c.name;
    hub_.clear();
  }
}

}  // namespace
