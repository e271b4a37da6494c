// The moonlight box as the build ships it: every instance name and label the level plays, its
// scripted frames inside the segments that show them, touch targets of a usable size, a sun
// that starts clear of the grass line and a box clear of the crowd, and the two bubbles, placed
// where the level puts them, pointing at their speakers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/clip.h"
#include "art_fixture.h"

namespace {

using namespace art_test;
using engine::Clip;
using engine::DisplayObject;
using engine::Point;
using engine::Rect;

const std::string kTag = "GameSceneMoonBox";

// The end of a label's segment: the frame before the next label, or the clip's last frame.
int segmentEnd(const Clip& clip, const std::string& label) {
  const int start = clip.labelFrame(label);
  int end = clip.totalFrames() - 1;
  for (const auto& l : clip.timeline()->labels())
    if (l.frame > start) end = std::min(end, l.frame - 1);
  return end;
}

// Distance from a point to a rectangle (0 inside).
float distance(Point p, const Rect& r) {
  const float dx = std::max({r.left() - p.x, 0.0f, p.x - r.right()});
  const float dy = std::max({r.top() - p.y, 0.0f, p.y - r.bottom()});
  return std::hypot(dx, dy);
}

class MoonBoxArt : public BundleSuite {
 protected:
  static void SetUpTestSuite() { load({{kTag, bundleFiles(kTag)}}); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(requireLoaded());
    scene_ = lib()->getBundle(kTag)->createClip("mc_bg");
    ASSERT_NE(scene_, nullptr);
  }
  Clip* clip(const char* name) {
    auto* c = scene_->childByName<Clip>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  Rect bounds(const char* name) { return scene_->childByName(name)->getBounds(scene_.get()); }
  std::shared_ptr<Clip> scene_;
};

TEST_F(MoonBoxArt, SceneHasEveryChildAndLabelTheScriptPlays) {
  struct Case {
    const char* clip;
    std::vector<const char*> labels;
  } cases[] = {
      {"xiaotovu", {"walk1", "walk2", "open"}},
      {"boy", {"jump", "jump2", "jingya"}},
      {"sun", {"moon", "light"}},
      {"people", {"light", "jiao", "han"}},
      {"sky", {}},
      {"dianzi", {}},
      {"box", {}},
  };
  for (const auto& c : cases) {
    Clip* found = clip(c.clip);
    if (!found) continue;
    for (const char* l : c.labels) EXPECT_TRUE(found->hasLabel(l)) << c.clip << " " << l;
  }
  EXPECT_NE(scene_->childByName("grass"), nullptr);
  EXPECT_EQ(scene_->totalFrames(), 1);  // scripts re-stack its children
  EXPECT_EQ(clip("sky")->totalFrames(), 2);
}

TEST_F(MoonBoxArt, ScriptedFramesLieInTheSegmentsThatShowThem) {
  // Frame numbers as the level's frame scripts give them (from 1), or frame indexes (from 0).
  struct Case {
    const char* clip;
    const char* label;
    int frameIndex;
  } cases[] = {
      {"xiaotovu", "walk1", 0},   {"xiaotovu", "walk1", 43 - 1}, {"xiaotovu", "walk1", 44 - 1},
      {"xiaotovu", "walk1", 45 - 1}, {"xiaotovu", "walk2", 145 - 1}, {"boy", "jump", 0},
      {"boy", "jump", 37 - 1},     {"boy", "jump", 40 - 1},       {"boy", "jump", 40},
      {"boy", "jump2", 83 - 1},    {"boy", "jump2", 108 - 1},     {"sun", "moon", 51},
      {"sun", "light", 59},        {"people", "light", 1},
  };
  for (const auto& c : cases) {
    Clip* found = clip(c.clip);
    if (!found) continue;
    const int start = found->labelFrame(c.label);
    EXPECT_LE(start, c.frameIndex) << c.clip << " " << c.label << " " << c.frameIndex;
    EXPECT_GE(segmentEnd(*found, c.label), c.frameIndex) << c.clip << " " << c.label << " " << c.frameIndex;
  }
  // Frame 0 of the crowd and of the sun is a look of its own, before any label's segment.
  EXPECT_GT(clip("people")->labelFrame("light"), 0);
  EXPECT_GT(clip("sun")->labelFrame("moon"), 0);
}

TEST_F(MoonBoxArt, TouchTargetsAreBigEnoughAndStartApart) {
  for (const char* n : {"people", "dianzi", "box", "sun"}) {
    const Rect r = bounds(n);
    EXPECT_GE(r.width, 60) << n;
    EXPECT_GE(r.height, 60) << n;
  }
  clip("sun")->gotoAndStop(0);
  const Rect sun = bounds("sun"), grass = bounds("grass");
  EXPECT_LT(sun.bottom() + 100, grass.top()) << "the sun must be dragged down to reach the grass";
  // A box lifted and dropped where it lies must not win.
  EXPECT_FALSE(bounds("box").intersects(bounds("people")));
  EXPECT_FALSE(bounds("dianzi").intersects(bounds("people")));
}

TEST_F(MoonBoxArt, BubblesPointAtTheirSpeakers) {
  // The level shows its bubbles at 1.3 times their size; the tail's tip lies (115, 80) from the
  // bubble's centre, mirrored for the orange one.
  const float scale = 1.3f;
  Clip* hero = clip("xiaotovu");
  Clip* people = clip("people");
  hero->gotoAndStop(45 - 1);
  const Point greenTip{people->x() - 80 + 115 * scale, people->y() + 80 * scale};
  auto* head = hero->childByName("head");
  ASSERT_NE(head, nullptr);
  // The tip touches his round head from the upper left.
  const Rect h = head->getBounds(scene_.get());
  const Point c{h.x + h.width / 2, h.y + h.height / 2};
  const float r = h.width / 2, d = std::hypot(greenTip.x - c.x, greenTip.y - c.y);
  EXPECT_LT(greenTip.x, c.x);
  EXPECT_LT(greenTip.y, c.y);
  EXPECT_GT(d, 0.8f * r) << "the tail runs into his head";
  EXPECT_LT(d, 1.5f * r) << "the tail stops short of his head";

  Clip* boy = clip("boy");
  boy->gotoAndStop("jingya");
  const Rect man = boy->getBounds(scene_.get());
  const Point orangeTip{boy->x() - 150 - 115 * scale, boy->y() - boy->height() / 2 + 80 * scale};
  // The tip reaches the man from the upper right, at the height of his head.
  EXPECT_LT(distance(orangeTip, man), 25) << orangeTip.x << " " << orangeTip.y;
  EXPECT_GT(orangeTip.x, man.x + man.width / 2);
  EXPECT_LT(orangeTip.y, man.top() + man.height / 4) << "the tail reaches his head, not his legs";
  // Both bubbles stay on the stage: their tops below y 0.
  EXPECT_GT(people->y() - 60 * scale, 0);
  EXPECT_GT(boy->y() - boy->height() / 2 - 60 * scale, 0);
}

}  // namespace
