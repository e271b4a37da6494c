// Mending the sky as the build ships it: the bundle holds every instance name and label the
// level plays, with the lifting frames inside the hero's lifting scene, touch targets of a
// usable size and a tap that the dragged cloud no longer hides; then the level on that bundle
// for what play scripts cannot see (depth order, the touched node) and for a missing bundle.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/asset_library.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "engine/display/clip.h"
#include "engine/platform/app.h"
#include "game/Game.h"
#include "game/level/GameSceneFixSky.h"
#include "game/utils/TovuSDKConfig.h"
#include "sdk/TovuSDK.h"
#include "art_fixture.h"

namespace {

using namespace art_test;

namespace fs = std::filesystem;
using engine::Clip;
using engine::DisplayObject;
using engine::Rect;
using engine::TouchPhase;

const std::string kTag = "GameSceneFixSky";

// ---- the bundle ----

class FixSkyArt : public BundleSuite {
 protected:
  static void SetUpTestSuite() { load({{kTag, bundleFiles(kTag)}}); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(requireLoaded());
    scene_ = lib()->getBundle(kTag)->createClip("mc_bg");
    ASSERT_NE(scene_, nullptr);
  }
  Clip* clip(const char* name) const { return scene_->childByName<Clip>(name); }
  Rect bounds(const char* name) const { return clip(name)->getBounds(scene_.get()); }

  std::shared_ptr<Clip> scene_;
};

TEST_F(FixSkyArt, SceneHoldsEveryNamedClipWithTheLabelsTheScriptPlays) {
  struct Case {
    const char* clip;
    std::vector<const char*> labels;
  } cases[] = {
      {"xiaotovu", {"daiji", "cry", "fly", "close", "fly2", "help", "fly3"}},
      {"stone", {}},
      {"cloud1", {"move"}},
      {"cloud2", {}},
      {"tap", {"daiji", "move", "daiji2", "close", "dang"}},
      {"water", {"daiji", "full"}},
  };
  for (const auto& c : cases) {
    Clip* k = clip(c.clip);
    ASSERT_NE(k, nullptr) << c.clip;
    for (const char* l : c.labels) EXPECT_TRUE(k->hasLabel(l)) << c.clip << " " << l;
  }
}

// The level's frame scripts count the hero's frames from the start of the clip (182, 275 and
// 315, counted from 1): all three must fall inside the lifting scene.
TEST_F(FixSkyArt, TheLiftingFramesFallInsideTheHeroLiftingScene) {
  Clip* hero = clip("xiaotovu");
  ASSERT_NE(hero, nullptr);
  const int start = hero->labelFrame("fly2");
  int end = hero->totalFrames() - 1;
  for (const auto& l : hero->timeline()->labels())
    if (l.frame > start) {
      end = l.frame - 1;
      break;
    }
  for (int frame : {182, 275, 315}) {
    EXPECT_GE(frame - 1, start) << frame;
    EXPECT_LE(frame - 1, end) << frame;
  }
}

// The scene sits at the stage's middle: its sky and field must reach both sides of the widest
// stage (1766) and its bottom (795).
TEST_F(FixSkyArt, SceneFillsTheWidestStage) {
  const Rect b = scene_->localBounds();
  const float margin = (1766 - 605) / 2.0f;
  EXPECT_LE(b.x, -margin);
  EXPECT_GE(b.x + b.width, 605 + margin);
  EXPECT_LE(b.y, 0);
  EXPECT_GE(b.y + b.height, 795);
}

TEST_F(FixSkyArt, TouchTargetsAreBigEnough) {
  clip("cloud1")->gotoAndStop(0);
  clip("tap")->gotoAndStop("daiji");
  for (const char* n : {"stone", "tap", "cloud1", "cloud2"}) {
    Rect r = bounds(n);
    EXPECT_GE(r.width, 60) << n;
    EXPECT_GE(r.height, 60) << n;
  }
}

// Once the upper cloud has gone just over 100 to the right, the front cloud shows enough to
// swipe, and the tap that comes into view is not hidden behind the upper cloud.
TEST_F(FixSkyArt, TheDraggedCloudClearsTheTap) {
  clip("cloud1")->gotoAndStop(0);
  Rect front = bounds("cloud1");
  Rect upper = bounds("cloud2");
  const float upperLeft = upper.x + 101;
  EXPECT_GE(std::min(front.x + front.width, upperLeft) - front.x, 60);
  clip("tap")->gotoAndStop("daiji2");
  Rect tap = bounds("tap");
  EXPECT_LE(tap.x + tap.width, upperLeft);
}

// ---- the level on that bundle ----

class FixSkyLevel : public ::testing::Test {
 public:
  void SetUp() override {
    const std::string missing = missingOf(commonFiles()) + missingOf(bundleFiles(kTag));
    ASSERT_TRUE(missing.empty()) << "build the assets first; missing: " << missing;
    start(kAssets);
  }

  void start(const std::string& assetDir) {
    static std::mt19937 rng(std::random_device{}());
    dir_ = fs::temp_directory_path() / ("tovu-fixsky-" + std::to_string(rng()));
    fs::create_directories(dir_);
    app_ = engine::App::create({.mode = engine::App::Mode::Headless, .width = 1920, .height = 1080, .gl = false});
    engine::Mixer::instance().start("record");
    engine::Mixer::instance().clearRecords();
    assets_ = std::make_unique<engine::AssetLibrary>(assetDir);
    Game::app = app_.get();
    Game::assets = assets_.get();
    Game::openStore(dir_.string());
    Game::clock = [this] { return 1.7e12 + app_->ticks() * 1000.0 / 60; };
    TovuSDKConfig::resetForTests();
    TovuSDK::resetForTests();
    auto root = std::make_shared<ToolsRef>();
    app_->stage().addChild(root);
    Game::initRoot(root);
    if (assetDir == kAssets) {
      assets_->enqueueBundle("LevelCommonMenu", commonFiles(), 60);
      bool done = false;
      assets_->loadQueue([&](double p) { done = done || p >= 1; });
      ASSERT_TRUE(waitFor([this] { tick(); }, [&] { return done; }));
    }
  }

  void TearDown() override {
    level_.reset();
    Game::shutdown();
    TovuSDKConfig::resetForTests();
    TovuSDK::resetForTests();
    Game::clock = nullptr;
    Game::app = nullptr;
    Game::assets = nullptr;
    assets_.reset();
    engine::Mixer::instance().stopAll();
    app_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      app_->tick();
      assets_->update();
      engine::Mixer::instance().update();
    }
  }
  void seconds(double s) { tick(static_cast<int>(s * 60 + 0.5)); }

  // The level placed as the hub places one; true once its set-up has run.
  bool placeLevel(const std::function<bool()>& built) {
    level_ = std::make_shared<GameSceneFixSky>();
    Game::root->addChild(level_);
    Game::currentLevel = level_;
    return waitFor([this] { tick(); }, built);
  }
  // The scene clip: the level's child that holds the water.
  engine::Sprite* scene() const {
    if (!level_) return nullptr;
    for (const auto& c : level_->children())
      if (auto* s = dynamic_cast<Clip*>(c.get()); s && s->childByName("water")) return s;
    return nullptr;
  }
  Clip* child(const char* name) const { return scene() ? scene()->childByName<Clip>(name) : nullptr; }

  void touch(TouchPhase phase, engine::Point p) {
    app_->injectTouch(1, phase, p.x, p.y);
    tick();
  }
  // A finger put down on the named clip and moved right in steps of 10.
  void swipeRight(const char* name, int steps) {
    engine::Point p = child(name)->getBounds(nullptr).center();
    touch(TouchPhase::Began, p);
    for (int i = 1; i <= steps; ++i) touch(TouchPhase::Moved, {p.x + 10.0f * i, p.y});
    touch(TouchPhase::Ended, {p.x + 10.0f * steps, p.y});
  }
  void tapOn(const char* name) {
    engine::Point p = child(name)->getBounds(nullptr).center();
    touch(TouchPhase::Began, p);
    touch(TouchPhase::Ended, p);
  }

  fs::path dir_;
  std::unique_ptr<engine::App> app_;
  std::unique_ptr<engine::AssetLibrary> assets_;
  std::shared_ptr<GameSceneFixSky> level_;
};

TEST_F(FixSkyLevel, TheFloodPutsTheBoulderJustBelowTheWater) {
  ASSERT_TRUE(placeLevel([this] { return child("water") != nullptr; }));
  engine::Sprite* s = scene();
  Clip* stone = child("stone");
  Clip* water = child("water");
  ASSERT_GT(s->childIndex(stone), s->childIndex(water));
  seconds(14.9);
  EXPECT_EQ(water->currentLabel(), "daiji");
  seconds(0.2);
  EXPECT_EQ(water->currentLabel(), "full");
  EXPECT_EQ(child("xiaotovu")->currentLabel(), "cry");
  EXPECT_EQ(s->childIndex(stone), s->childIndex(water) - 1);
  EXPECT_FALSE(level_->touchable());
  seconds(2.1);
  EXPECT_EQ(level_->gameMessage(), "天都要塌了，你竟然无动于衷！");
}

TEST_F(FixSkyLevel, ATouchAnywhereOnTheBoulderReportsTheBoulder) {
  ASSERT_TRUE(placeLevel([this] { return child("stone") != nullptr; }));
  Rect r = child("stone")->getBounds(nullptr);
  engine::LogCapture cap;
  for (engine::Point p : {engine::Point{r.x + r.width * 0.3f, r.y + r.height * 0.7f}, r.center()}) {
    app_->injectTouch(1, TouchPhase::Began, p.x, p.y);
    tick();
    app_->injectTouch(1, TouchPhase::Ended, p.x, p.y);
    tick();
  }
  EXPECT_TRUE(cap.contains("点击 stone"));
  EXPECT_EQ(child("xiaotovu")->currentLabel(), "fly2");
}

// Seconds are counted from the tick the scene was built, when the flood timer starts.
TEST_F(FixSkyLevel, ALossByTouchKeepsTheFloodTimerAway) {
  struct Case {
    const char* target;
    const char* message;
  } cases[] = {{"stone", "这么虚，不单要补天还要补下肾才行！"}, {"tap", "来，先洗个澡！"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(placeLevel([this] { return child("water") != nullptr; }));
    seconds(12);
    tapOn(c.target);
    seconds(3.5);  // past 15 s: the flood would have risen by now
    EXPECT_EQ(child("water")->currentLabel(), "daiji") << c.target;
    EXPECT_NE(child("xiaotovu")->currentLabel(), "cry") << c.target;
    seconds(7);
    EXPECT_EQ(level_->gameMessage(), c.message);
    TearDown();
    SetUp();
  }
}

// The front cloud takes 50 frames to blow away; swiped 0.5 s before the flood, it is still going
// when the flood comes, and the flood's loss stands: the hero keeps crying, no grumble, no win.
TEST_F(FixSkyLevel, ASwipeJustBeforeTheFloodLosesToIt) {
  ASSERT_TRUE(placeLevel([this] { return child("water") != nullptr; }));
  swipeRight("cloud2", 15);
  ASSERT_FALSE(child("cloud2")->touchable());
  seconds(14.5 - 17 / 60.0 - 2 / 60.0);
  swipeRight("cloud1", 1);
  EXPECT_EQ(child("cloud1")->currentLabel(), "move");
  seconds(1);
  EXPECT_EQ(child("water")->currentLabel(), "full");
  EXPECT_EQ(child("xiaotovu")->currentLabel(), "cry");
  EXPECT_TRUE(child("xiaotovu")->isPlaying());
  seconds(1.5);
  EXPECT_EQ(level_->gameMessage(), "天都要塌了，你竟然无动于衷！");
  seconds(4);
  EXPECT_NE(child("tap")->currentLabel(), "close");
}

TEST_F(FixSkyLevel, WithoutItsBundleTheLevelLogsAndStillEndsInTheFlood) {
  const fs::path empty = dir_.string() + "-empty";
  TearDown();
  fs::create_directories(empty);
  start(empty.string());
  engine::LogCapture cap;
  ASSERT_TRUE(placeLevel([&] { return cap.contains("GameSceneFixSky 没有场景 mc_bg"); }));
  seconds(15.1);
  EXPECT_EQ(level_->gameMessage(), "天都要塌了，你竟然无动于衷！");
  EXPECT_NE(level_->gameState(), "");
  std::error_code ec;
  fs::remove_all(empty, ec);
}

}  // namespace
