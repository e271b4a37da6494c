// Saving mother as the build ships it: every instance name and label the level plays, its
// scripted frames inside the segments that show them, touch targets of a usable size that start
// apart (the axe clear of the river), and the axe dragged with the mouse through the platform's
// own event queue, fast enough that the pointer runs ahead of it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "art_fixture.h"
#include "engine/display/clip.h"
#include "game/level/GameSceneHelpMother.h"

namespace {

using namespace art_test;
using engine::Clip;
using engine::Point;
using engine::Rect;
using engine::Sprite;

const std::string kTag = "GameSceneHelpMother";

class HelpMotherArt : public BundleSuite {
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

TEST_F(HelpMotherArt, SceneHasEveryChildAndLabelTheScriptPlays) {
  struct Case {
    const char* clip;
    std::vector<const char*> labels;
  } cases[] = {
      {"xiaotovu", {"daiji", "win", "happy", "hit", "die", "bajian", "die2", "fly", "betrapped"}},
      {"fuzi", {"daiji"}},
      {"man", {"daiji", "attack", "attack2", "happy"}},
      {"wuya", {"daiji"}},
      {"line", {"daiji"}},
      {"mother", {"daiji", "happy"}},
      {"hill", {}},
  };
  for (const auto& c : cases) {
    Clip* found = clip(c.clip);
    if (!found) continue;
    for (const char* l : c.labels) EXPECT_TRUE(found->hasLabel(l)) << c.clip << " " << l;
  }
  for (const char* n : {"reiver", "jian"}) EXPECT_NE(scene_->childByName(n), nullptr) << n;
  EXPECT_EQ(scene_->totalFrames(), 1);
  // Frame 1 of the rope and of the mountain is a look of its own: sprung, split.
  EXPECT_EQ(clip("line")->totalFrames(), 2);
  EXPECT_EQ(clip("hill")->totalFrames(), 2);
  EXPECT_EQ(clip("line")->labelFrame("daiji"), 0);
}

TEST_F(HelpMotherArt, ScriptedFramesLieInTheSegmentsThatShowThem) {
  struct Case {
    const char* label;
    int frame;  // as the level's frame scripts count, from 1
  } cases[] = {{"win", 38}, {"win", 98}, {"win", 148}, {"win", 168}, {"die", 294}, {"bajian", 414}, {"fly", 455}};
  Clip* hero = clip("xiaotovu");
  ASSERT_NE(hero, nullptr);
  for (const auto& c : cases) {
    EXPECT_LE(hero->labelFrame(c.label), c.frame - 1) << c.label << " " << c.frame;
    EXPECT_GE(segmentEnd(hero, c.label), c.frame - 1) << c.label << " " << c.frame;
  }
  // A frame script at the very last frame of a segment would race its end callback.
  EXPECT_GT(segmentEnd(hero, "win"), 168 - 1);
  EXPECT_GT(segmentEnd(hero, "fly"), 455 - 1);
}

TEST_F(HelpMotherArt, TouchTargetsAreBigEnoughAndStartApart) {
  for (const char* n : {"xiaotovu", "fuzi", "line", "jian"}) {
    const Rect r = bounds(n);
    EXPECT_GE(r.width, 60) << n;
    EXPECT_GE(r.height, 60) << n;
  }
  // An axe lifted and dropped where it lies must not count as thrown in.
  EXPECT_FALSE(bounds("fuzi").intersects(bounds("reiver")));
  EXPECT_GT(bounds("reiver").top() - bounds("fuzi").bottom(), 10);
  // The three things to tap do not overlap, so a tap means one of them.
  EXPECT_FALSE(bounds("xiaotovu").intersects(bounds("jian")));
  EXPECT_FALSE(bounds("xiaotovu").intersects(bounds("line")));
  // The river runs along the whole stage, even at 21:9 (1855 wide around the scene's middle).
  const Rect river = bounds("reiver");
  EXPECT_LE(river.left(), 302.5f - 1855 / 2.0f);
  EXPECT_GE(river.right(), 302.5f + 1855 / 2.0f);
}

// ---- the platform's events ----

// Drags the axe of a fresh level with the mouse, by (dx, dy) stage units in `moves` motion
// events, one SDL event a tick through the app's own loop. Null when no window can be made.
struct AxeAfter {
  Point at;
  bool shown = true;
};
std::shared_ptr<GameSceneHelpMother> dragAxeThroughSdl(float dx, float dy, int moves, AxeAfter* after) {
  LevelHub hub;  // a window's loop runs once: one hub for each drag
  if (!hub.start({.window = true})) return nullptr;
  auto level = hub.place<GameSceneHelpMother>();
  engine::DisplayObject* axe = nullptr;
  EXPECT_TRUE(hub.tickUntil([&] {
    for (const auto& c : level->children())
      if (auto* s = dynamic_cast<Sprite*>(c.get()); s && s->childByName("fuzi")) axe = s->childByName("fuzi");
    return axe != nullptr;
  }));
  if (!axe) return level;
  const Point from = axe->getBounds(&hub.app().stage()).center();
  const float unit = hub.app().deviceHeight() / engine::App::kStageHeight;
  std::vector<SDL_Event> events;
  auto mouse = [&](Uint32 type, float f) {
    SDL_Event e{};
    e.type = type;
    const int x = static_cast<int>((from.x + dx * f) * unit), y = static_cast<int>((from.y + dy * f) * unit);
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    events.push_back(e);
  };
  mouse(SDL_MOUSEBUTTONDOWN, 0);
  for (int i = 1; i <= moves; ++i) mouse(SDL_MOUSEMOTION, static_cast<float>(i) / moves);
  mouse(SDL_MOUSEBUTTONUP, 1);
  EXPECT_TRUE(hub.runLoopWith(events, 5)) << "the loop ended before the drag did";
  *after = {{axe->x(), axe->y()}, axe->visible()};
  return level;
}

TEST(HelpMotherWindow, AFastMouseDragKeepsTheAxe) {
  ASSERT_TRUE(missingOf(bundleFiles(kTag)).empty()) << "build the assets first";
  struct Case {
    float dx, dy;
    int moves;
    bool thrown;  // the axe went into the river and is gone
  } cases[] = {
      {0, 110, 2, true},      // flicked down into the water in two big steps
      {-40, 110, 12, true},   // carried there slowly
      {-420, -300, 2, false}, // flung far up the bank: back where it lay
  };
  for (const auto& c : cases) {
    AxeAfter after;
    auto level = dragAxeThroughSdl(c.dx, c.dy, c.moves, &after);
    if (!level) GTEST_SKIP() << "no offscreen window here";
    const std::string what = "by " + std::to_string(c.dx) + " " + std::to_string(c.dy) + " in " +
                             std::to_string(c.moves);
    if (c.thrown) {
      EXPECT_FALSE(after.shown) << what;
    } else {
      EXPECT_TRUE(after.shown) << what;
      EXPECT_FLOAT_EQ(after.at.x, level->axeX) << what;
      EXPECT_FLOAT_EQ(after.at.y, level->axeY) << what;
    }
  }
}

}  // namespace
