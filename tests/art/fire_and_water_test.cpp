// Fire against water as the build ships it: the courtyard holds every piece the level looks up,
// every clip has the labels the script plays and the frames its frame scripts wait for, the
// clips that hold their last pose play once, the sign and the two fighters' spots are big enough
// and uncovered, and nothing but the courtyard sets the scene's bounds (the level hangs the scene
// by the middle of its top edge). Then the level on that bundle for what play scripts cannot
// see: the officer at exactly the 600th counted frame, and the endless sounds stopping at the
// step of each outcome that stops them. Last, swipes and taps as SDL finger and mouse events
// through the platform layer's own loop.
#include <SDL.h>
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
    ASSERT_TRUE(cl->hasLabel(c.label)) << c.clip << " " << c.label;
    ASSERT_LT(c.frame - 1, cl->totalFrames()) << c.clip << " " << c.frame;
    cl->gotoAndStop(c.frame - 1);
    EXPECT_EQ(cl->currentLabel(), c.label) << c.clip << " frame " << c.frame;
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

// ---- the platform's events ----

// One SDL event per tick, pushed at the end of the tick before: a gesture on the sign as the
// window backend receives it from a touch screen or a mouse.
struct Gesture {
  enum Kind { Finger, Mouse };
  Kind kind;
  float dy;       // stage units, negative is up
  int moves;      // ticks of movement between down and up
  bool pulled;    // the sign comes out
};

// Plays the gesture on the sign of a fresh level through SDL's queue and the app's own loop,
// which runs until the SDL_QUIT pushed after it. Null when no window can be made here.
std::shared_ptr<GameSceneFireAndWater> playThroughSdl(const Gesture& g) {
  LevelHub hub;  // a window's loop runs once: one hub for each gesture
  if (!hub.start({.window = true})) return nullptr;
  auto level = hub.place<GameSceneFireAndWater>();
  Sprite* scene = nullptr;
  EXPECT_TRUE(hub.tickUntil([&] {
    for (const auto& c : level->children())
      if (auto* s = dynamic_cast<Sprite*>(c.get()); s && s->childByName("jing")) scene = s;
    return scene != nullptr;
  }));
  if (!scene) return level;
  const Rect sign = scene->childByName("jing")->getBounds(&hub.app().stage());
  const float unit = hub.app().deviceHeight() / engine::App::kStageHeight;
  int ww = 1, wh = 1;
  SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &ww, &wh);
  const bool finger = g.kind == Gesture::Finger;
  std::vector<SDL_Event> events;
  auto at = [&](Uint32 type, float stageY) {
    SDL_Event e{};
    e.type = type;
    const float x = sign.center().x * unit, y = stageY * unit;
    if (finger) {
      e.tfinger.fingerId = 7;
      e.tfinger.x = x / ww;
      e.tfinger.y = y / wh;
    } else if (type == SDL_MOUSEMOTION) {
      e.motion.x = static_cast<int>(x);
      e.motion.y = static_cast<int>(y);
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = static_cast<int>(x);
      e.button.y = static_cast<int>(y);
    }
    events.push_back(e);
  };
  const float y0 = sign.center().y + 20;
  at(finger ? SDL_FINGERDOWN : SDL_MOUSEBUTTONDOWN, y0);
  for (int i = 1; i <= g.moves; ++i) at(finger ? SDL_FINGERMOTION : SDL_MOUSEMOTION, y0 + g.dy * i / g.moves);
  at(finger ? SDL_FINGERUP : SDL_MOUSEBUTTONUP, y0 + g.dy);
  EXPECT_TRUE(hub.runLoopWith(events, 10)) << "the loop ended before the gesture did";
  return level;
}

TEST(FireAndWaterWindow, SwipesUpTheSignPullItAndTapsDoNot) {
  ASSERT_TRUE(missingOf(bundleFiles(kTag)).empty()) << "build the assets first";
  const Gesture cases[] = {
      {Gesture::Finger, -100, 6, true},
      {Gesture::Mouse, -100, 6, true},
      {Gesture::Finger, 0, 1, false},   // a tap
      {Gesture::Mouse, -30, 3, false},  // a twitch
  };
  for (const auto& g : cases) {
    auto level = playThroughSdl(g);
    if (!level) GTEST_SKIP() << "no offscreen window here";
    const std::string what = std::string(g.kind == Gesture::Finger ? "finger" : "mouse") + " dy " +
                             std::to_string(g.dy) + " over " + std::to_string(g.moves) + " ticks";
    EXPECT_EQ(level->isOver, g.pulled) << what;
  }
}

}  // namespace
