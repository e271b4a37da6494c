// Seventy-two transformations as the build ships it: the scene holds every piece the level looks
// up, the clips have every label the script plays, the touch targets are big enough and under
// the finger, and the hero starts hidden behind the tree. Then the level on that bundle: the
// spider, once it hangs before the goddess, takes the finger aimed at its body, and swipes and
// taps on it arrive as SDL finger and mouse events through the platform layer's own loop.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "art_fixture.h"
#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "game/level/GameSceneSeventyTwoChanges.h"

namespace {

using namespace art_test;
using engine::Clip;
using engine::DisplayObject;
using engine::Point;
using engine::Rect;
using engine::Sprite;

const std::string kTag = "GameSceneSeventyTwoChanges";

// ---- the bundle ----

class SeventyTwoArt : public BundleSuite {
 protected:
  static void SetUpTestSuite() { load({{kTag, bundleFiles(kTag)}}); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(requireLoaded());
    scene_ = lib()->getBundle(kTag)->createSprite("spr_gameScene");
    ASSERT_NE(scene_, nullptr);
  }
  Clip* clip(const char* name) const { return scene_->childByName<Clip>(name); }
  std::shared_ptr<Sprite> scene_;
};

TEST_F(SeventyTwoArt, ClipsHaveEveryLabelTheScriptPlays) {
  struct Case {
    const char* clip;
    std::vector<const char*> labels;
  } cases[] = {
      {"tovu",
       {"standby", "walk3", "tree", "treeCry", "stone", "stoneCry", "zhu", "smile", "house", "houseCry"}},
      {"yubing", {"standby", "t1"}},
      {"yangwei", {"standby", "walk", "write", "ti", "dai"}},
      {"yanwu", {}},
      {"heart", {}},
  };
  for (const auto& c : cases) {
    auto* cl = clip(c.clip);
    ASSERT_NE(cl, nullptr) << c.clip;
    for (const char* l : c.labels) {
      EXPECT_TRUE(cl->hasLabel(l)) << c.clip << " " << l;
      EXPECT_GT(segmentEnd(cl, l), cl->labelFrame(l)) << c.clip << " " << l << " is a single frame";
    }
  }
  for (const char* n : {"tree", "house", "shi", "zhu"}) EXPECT_NE(scene_->childByName(n), nullptr) << n;
  EXPECT_NE(lib()->getBundle(kTag)->createImage("img_res_yangwei_k_11_yangwei_die"), nullptr);
}

// The puff plays once from where it stands and leaves nothing behind on its last frame.
TEST_F(SeventyTwoArt, TheSmokeClearsByItsLastFrame) {
  Clip* smoke = clip("yanwu");
  ASSERT_NE(smoke, nullptr);
  smoke->gotoAndStop(smoke->totalFrames() / 3);
  EXPECT_GT(smoke->getBounds(scene_.get()).width, 100);
  smoke->gotoAndStop(smoke->totalFrames() - 1);
  EXPECT_LE(smoke->getBounds(scene_.get()).width, 0);
}

// The level puts the hero at 0.6 of the tree's width and 0.9 of its height from its top-left
// corner: drawn from that corner, the tree hides him there. The four things a player may touch
// are big enough and nothing lies over them.
TEST_F(SeventyTwoArt, TouchTargetsAreBigEnoughAndTheTreeHidesTheHero) {
  DisplayObject* tree = scene_->childByName("tree");
  const Point hero{tree->x() + tree->width() * 0.6f, tree->y() + tree->height() * 0.9f};
  EXPECT_EQ(scene_->hitTest(Point{hero.x, hero.y - 100}), tree) << "the hero's body is not behind the trunk";
  for (const auto& c : scene_->children())
    if (c->isContainer()) static_cast<Sprite*>(c.get())->setTouchGroup(true);  // as the level makes them
  for (const char* n : {"tree", "house", "shi", "zhu"}) {
    DisplayObject* target = scene_->childByName(n);
    const Rect r = target->getBounds(scene_.get());
    EXPECT_GE(r.width, 60) << n;
    EXPECT_GE(r.height, 60) << n;
    EXPECT_EQ(scene_->hitTest(r.center()), target) << n << " is covered";
  }
}

// ---- the level on that bundle ----

Sprite* sceneOf(const GameSceneSeventyTwoChanges& level) {
  for (const auto& c : level.children())
    if (auto* s = dynamic_cast<Sprite*>(c.get()); s && s->childByName("zhu")) return s;
  return nullptr;
}

// Where a player aims at the spider: its body, drawn 40 right of and 130 above the hero's feet.
Point spiderBody(const Sprite* scene) {
  const DisplayObject* tovu = scene->childByName("tovu");
  return scene->localToGlobal({tovu->x() + 40, tovu->y() - 125});
}

// Chooses the spider with a touch on it and ticks until the goddess screams.
bool openWindow(LevelHub& hub, GameSceneSeventyTwoChanges& level) {
  Sprite* scene = nullptr;
  if (!hub.tickUntil([&] { return (scene = sceneOf(level)) != nullptr; })) return false;
  const Point zhu = scene->localToGlobal(scene->childByName("zhu")->getBounds(scene).center());
  hub.app().injectTouch(1, engine::TouchPhase::Began, zhu.x, zhu.y);
  hub.tick();
  hub.app().injectTouch(1, engine::TouchPhase::Ended, zhu.x, zhu.y);
  return hub.tickUntil([&] { return level._isZhu; });
}

class SeventyTwoLevel : public LevelHubTest {};

// The rival stands stunned next to the spider: the finger on the spider's body must reach the
// hero, not him, nor the tree the hero hid behind.
TEST_F(SeventyTwoLevel, TheHangingSpiderTakesTheFingerOnItsBody) {
  auto level = hub_.place<GameSceneSeventyTwoChanges>();
  ASSERT_TRUE(openWindow(hub_, *level));
  Sprite* scene = sceneOf(*level);
  const Point body = spiderBody(scene);
  for (float dx : {-15.f, 0.f, 15.f})
    EXPECT_EQ(hub_.app().stage().hitTest(Point{body.x + dx, body.y}), scene->childByName("tovu")) << dx;
}

// ---- the platform's events ----

// A stroke on the spider's body as the window backend receives it: one SDL event per tick.
struct Stroke {
  bool finger;  // a touch screen, else a mouse
  float rise;   // stage units
  int moves;    // motion events between down and up
  bool lifts;
};

// Plays the stroke on a fresh level's hanging spider through SDL's queue and the app's own
// loop, which runs until the SDL_QUIT pushed after it. Null when no window can be made here.
std::shared_ptr<GameSceneSeventyTwoChanges> strokeThroughSdl(const Stroke& s) {
  LevelHub hub;  // a window's loop runs once: one hub for each stroke
  if (!hub.start({.window = true})) return nullptr;
  auto level = hub.place<GameSceneSeventyTwoChanges>();
  EXPECT_TRUE(openWindow(hub, *level));
  const Point body = spiderBody(sceneOf(*level));
  const float unit = hub.app().deviceHeight() / engine::App::kStageHeight;
  int ww = 1, wh = 1;
  SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &ww, &wh);
  std::vector<SDL_Event> events;
  auto push = [&](Uint32 fingerType, Uint32 mouseType, float stageY) {
    SDL_Event e{};
    const float x = body.x * unit, y = stageY * unit;
    e.type = s.finger ? fingerType : mouseType;
    if (s.finger) {
      e.tfinger.fingerId = 3;
      e.tfinger.x = x / ww;
      e.tfinger.y = y / wh;
    } else if (mouseType == SDL_MOUSEMOTION) {
      e.motion.x = static_cast<int>(x);
      e.motion.y = static_cast<int>(y);
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = static_cast<int>(x);
      e.button.y = static_cast<int>(y);
    }
    events.push_back(e);
  };
  push(SDL_FINGERDOWN, SDL_MOUSEBUTTONDOWN, body.y);
  for (int i = 1; i <= s.moves; ++i) push(SDL_FINGERMOTION, SDL_MOUSEMOTION, body.y - s.rise * i / s.moves);
  push(SDL_FINGERUP, SDL_MOUSEBUTTONUP, body.y - s.rise);
  EXPECT_TRUE(hub.runLoopWith(events, 5)) << "the loop ended before the stroke did";
  return level;
}

TEST(SeventyTwoWindow, SwipesUpTheSpiderLiftItAndTapsDoNot) {
  ASSERT_TRUE(missingOf(bundleFiles(kTag)).empty()) << "build the assets first";
  const Stroke cases[] = {
      {true, 80, 6, true},
      {false, 80, 6, true},
      {true, 0, 1, false},    // a tap
      {false, 20, 2, false},  // a twitch
  };
  for (const auto& s : cases) {
    auto level = strokeThroughSdl(s);
    if (!level) GTEST_SKIP() << "no offscreen window here";
    EXPECT_EQ(level->_isWin, s.lifts) << (s.finger ? "finger" : "mouse") << " rise " << s.rise;
  }
}

}  // namespace
