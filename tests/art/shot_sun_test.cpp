// Shooting the suns as the build ships it: every instance name and label the level plays, its
// scripted frames inside the segments that show them, touch targets of a usable size, the two
// bubbles pointing at their speakers; and, on the running level, a swipe whose moves arrive
// several to a frame judged as one that arrives once a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "art_fixture.h"
#include "engine/display/clip.h"
#include "engine/display/text_field.h"
#include "game/level/GameSceneShotSun.h"

namespace {

using namespace art_test;
using engine::Clip;
using engine::Point;
using engine::Rect;
using engine::TouchPhase;

const std::string kTag = "GameSceneShotSun";

class ShotSunArt : public BundleSuite {
 protected:
  static void SetUpTestSuite() { load({{kTag, bundleFiles(kTag)}}); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(requireLoaded());
    scene_ = lib()->getBundle(kTag)->createClip("mc_bg");
    ASSERT_NE(scene_, nullptr);
  }
  Clip* clip(const std::string& name) {
    auto* c = scene_->childByName<Clip>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  Rect bounds(const std::string& name) { return scene_->childByName(name)->getBounds(scene_.get()); }
  std::shared_ptr<Clip> scene_;
};

TEST_F(ShotSunArt, SceneHasEveryChildAndLabelTheScriptPlays) {
  struct Case {
    std::string clip;
    std::vector<const char*> labels;
  } cases[] = {
      {"sun", {"daiji", "move", "back", "die"}},
      {"sun1", {"daiji", "run"}},
      {"sun6", {"daiji", "light"}},
      {"rocket", {"fire"}},
      {"bow", {}},
      {"gun", {}},
      {"xiaotovu", {"daiji", "bow", "stop", "cry3", "shot", "cry2", "fire", "happy", "cry1"}},
  };
  for (const auto& c : cases) {
    Clip* found = clip(c.clip);
    if (!found) continue;
    for (const char* l : c.labels) EXPECT_TRUE(found->hasLabel(l)) << c.clip << " " << l;
  }
  for (int n = 2; n <= 9; ++n) {
    Clip* s = clip("sun" + std::to_string(n));
    if (s) EXPECT_TRUE(s->hasLabel("daiji")) << n;
  }
  EXPECT_EQ(scene_->totalFrames(), 1);  // scripts re-stack its children
}

TEST_F(ShotSunArt, ScriptedFramesLieInTheSegmentsThatShowThem) {
  // Frame numbers as the level's frame scripts give them (from 1).
  struct Case {
    const char* clip;
    const char* label;
    int frame;
  } cases[] = {
      {"xiaotovu", "bow", 380}, {"xiaotovu", "bow", 410}, {"xiaotovu", "shot", 211},
      {"xiaotovu", "shot", 270}, {"rocket", "fire", 25},  {"rocket", "fire", 55},
      {"sun1", "run", 40},
  };
  for (const auto& c : cases) {
    Clip* found = clip(c.clip);
    if (!found) continue;
    EXPECT_LE(found->labelFrame(c.label), c.frame - 1) << c.clip << " " << c.label << " " << c.frame;
    EXPECT_GE(segmentEnd(found, c.label), c.frame - 1) << c.clip << " " << c.label << " " << c.frame;
  }
  // The rocket's frame 0 is the rocket standing ready, before its flight.
  EXPECT_GT(clip("rocket")->labelFrame("fire"), 0);
}

TEST_F(ShotSunArt, TouchTargetsAreBigEnoughAndApart) {
  const char* names[] = {"sun", "bow", "gun", "rocket"};
  for (const char* n : names) {
    const Rect r = bounds(n);
    EXPECT_GE(r.width, 60) << n;
    EXPECT_GE(r.height, 60) << n;
  }
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      EXPECT_FALSE(bounds(names[i]).intersects(bounds(names[j]))) << names[i] << " " << names[j];
}

TEST_F(ShotSunArt, BubblesPointAtTheirSpeakers) {
  // The tail's tip lies (115, 80) from a bubble's centre, (-115, 80) mirrored, times the scale.
  struct Case {
    const char* speaker;
    const char* part;  // what the tip must reach: a named child, or the whole clip
    float scale;
    bool rightOf;  // the bubble is placed right of the speaker (x + width) or left (x - width)
  } cases[] = {{"xiaotovu", "head", 1.6f, true}, {"sun", nullptr, 1.3f, false}};
  for (const auto& c : cases) {
    Clip* who = clip(c.speaker);
    if (!who) continue;
    who->gotoAndStop(0);
    const float bx = who->x() + (c.rightOf ? who->width() : -who->width());
    const Point tip{bx - 115 * c.scale, who->y() - who->height() / 4 + 80 * c.scale};
    const Rect r = c.part ? who->childByName(c.part)->getBounds(scene_.get()) : who->getBounds(scene_.get());
    const Point mid{r.x + r.width / 2, r.y + r.height / 2};
    const float d = std::hypot(tip.x - mid.x, tip.y - mid.y);
    EXPECT_GT(tip.x, mid.x) << c.speaker << ": the tail comes from the upper right";
    EXPECT_LT(tip.y, mid.y) << c.speaker;
    EXPECT_LT(d, 0.8f * r.width) << c.speaker << " " << tip.x << " " << tip.y;
    EXPECT_GT(d, 0.3f * r.width) << c.speaker << ": the tail runs into the speaker";
    // The bubble's top stays on the stage.
    EXPECT_GT(who->y() - who->height() / 4 - 62 * c.scale, 0) << c.speaker;
  }
}

class ShotSunLevel : public LevelHubTest {
 protected:
  // A new level on the stage, the finger's start on the main sun.
  void placeLevel() {
    clear();
    level_ = place<GameSceneShotSun>([](auto& l) { return l.numChildren() > 1; });
    ASSERT_TRUE(level_);
    scene_ = nullptr;
    for (const auto& child : level_->children()) {
      auto* c = dynamic_cast<Clip*>(child.get());
      if (c && c->childByName("sun")) scene_ = c;
    }
    ASSERT_NE(scene_, nullptr);
    auto* sun = scene_->childByName<Clip>("sun");
    const Rect r = sun->getBounds(&app()->stage());
    at_ = {r.x + r.width / 2, r.y + r.height / 2};
  }
  // Moves the finger right by `step` units `times` times in each of `frames` frames.
  void moveRight(float step, int times, int frames) {
    for (int f = 0; f < frames; ++f) {
      for (int i = 0; i < times; ++i) {
        at_.x += step;
        app()->injectTouch(0, TouchPhase::Moved, at_.x, at_.y);
      }
      tick();
    }
  }
  // The main sun's bubble is up.
  bool spoke() const {
    for (const auto& child : scene_->children()) {
      auto* bubble = dynamic_cast<engine::Sprite*>(child.get());
      if (!bubble || !bubble->visible()) continue;
      auto* word = bubble->childByName<engine::TextField>("word");
      if (word && word->text() == GameSceneShotSun::kSlackOff) return true;
    }
    return false;
  }
  std::shared_ptr<GameSceneShotSun> level_;
  Clip* scene_ = nullptr;
  Point at_;
};

// Through the app's input queue, as the window backend delivers a touch screen's moves.
TEST_F(ShotSunLevel, MovesOfOneFrameAddUpToTheSwipe) {
  struct Case {
    float step;
    int perFrame;
    bool swipe;
  } cases[] = {
      {4, 4, true},  // a fast panel: 16 units a frame in small moves
      {8, 2, true},
      {5, 3, false},  // 15 units a frame is a slow drag, however it is reported
      {15, 1, false},
      {16, 1, true},
  };
  for (const auto& c : cases) {
    ASSERT_NO_FATAL_FAILURE(placeLevel());
    app()->injectTouch(0, TouchPhase::Began, at_.x, at_.y);
    tick();
    moveRight(c.step, c.perFrame, 10);
    app()->injectTouch(0, TouchPhase::Ended, at_.x, at_.y);
    tick();
    EXPECT_EQ(spoke(), c.swipe) << c.step << " x " << c.perFrame;
  }
}

}  // namespace
