// The peach blossom fairy as the build ships it: the room holds every piece the level looks up,
// every clip has the labels the script plays and the frames its frame scripts wait for, the
// clips that run a script play once, the hen answers touches by her clip's name, and the four
// things a player may touch are big enough and not covered by anything. Then the level itself:
// the shake count and its one-second limit, frame by frame, and a level without its bundle.
#include <gtest/gtest.h>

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
#include "engine/display/image.h"
#include "engine/platform/app.h"
#include "game/Game.h"
#include "game/level/GameSceneFlowerFairy.h"
#include "game/utils/TovuSDKConfig.h"
#include "sdk/TovuSDK.h"

#include "art_fixture.h"

namespace {

using namespace art_test;

namespace fs = std::filesystem;
using engine::Clip;
using engine::DisplayObject;
using engine::Rect;
using engine::Sprite;

const std::string kTag = "GameSceneFlowerFairy";

class FlowerFairyArt : public BundleSuite {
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

TEST_F(FlowerFairyArt, ClipsHaveEveryLabelTheScriptPlays) {
  struct Case {
    const char* clip;
    std::vector<const char*> labels;
  } cases[] = {
      {"man",
       {"normal", "run", "getFood", "eatLajiao", "fire", "die", "getJiLong1", "getJiLong2", "hit", "run2", "getBook",
        "run3", "lookBook", "eatBook", "jingya", "happy"}},
      {"hand", {"normal", "yun", "changeFood", "food", "book", "eatBook"}},
      {"ji", {"normal", "getJiLong", "chickenJump", "attck", "stand"}},
      {"girl", {"normal", "magic", "stand"}},
      {"clock", {"normal", "down"}},
  };
  for (const auto& c : cases) {
    auto* cl = clip(c.clip);
    ASSERT_NE(cl, nullptr) << c.clip;
    for (const char* l : c.labels) EXPECT_TRUE(cl->hasLabel(l)) << c.clip << " " << l;
  }
  for (const char* n : {"book", "lajiao", "shucai", "flower"})
    EXPECT_NE(scene_->childByName<engine::Image>(n), nullptr) << n;
}

// Frame scripts count clip frames from 1 over the whole timeline: each must land inside the
// segment that is playing when it is meant to fire, or it never fires.
TEST_F(FlowerFairyArt, FrameScriptsFallInsideTheirSegments) {
  struct Case {
    const char* clip;
    const char* label;
    std::vector<int> frames;
  } cases[] = {
      {"clock", "down", {53}},
      {"ji", "chickenJump", {29, 46, 87}},
      {"girl", "normal", {52}},
      {"man", "getBook", {125}},
      {"man", "eatBook", {167}},
  };
  for (const auto& c : cases) {
    auto* cl = clip(c.clip);
    ASSERT_NE(cl, nullptr) << c.clip;
    const int start = cl->labelFrame(c.label);
    ASSERT_GE(start, 0) << c.label;
    int end = cl->totalFrames();
    for (const auto& l : cl->timeline()->labels())
      if (l.frame > start && l.frame < end) end = l.frame;
    for (int f : c.frames) {
      EXPECT_GE(f - 1, start) << c.clip << " " << c.label << " " << f;
      EXPECT_LT(f - 1, end) << c.clip << " " << c.label << " " << f;
    }
  }
}

// The fall, the hen's escape and the fairy's entrance each start the next step of the script:
// played once they hold their last frame instead of passing the scripted frame again.
TEST_F(FlowerFairyArt, ScriptedClipsPlayOnce) {
  for (const char* n : {"clock", "ji", "girl"}) {
    ASSERT_NE(clip(n), nullptr) << n;
    EXPECT_FALSE(clip(n)->loop()) << n;
  }
  // The hero idles and runs on until the script stops him.
  EXPECT_TRUE(clip("man")->loop());
}

// A touch reports the touched part's name, or its parent's when the part has none.
TEST_F(FlowerFairyArt, HenPartsAnswerByTheClipsName) {
  auto* ji = clip("ji");
  ASSERT_NE(ji, nullptr);
  for (const char* label : {"normal", "getJiLong", "chickenJump", "attck", "stand"}) {
    ji->gotoAndStop(label);
    for (const auto& part : ji->children())
      EXPECT_TRUE(!part->name() || part->name()->empty()) << label << " part " << *part->name();
  }
}

TEST_F(FlowerFairyArt, TouchTargetsAreBigEnoughAndUncovered) {
  clip("hand")->setVisible(false);  // the level hides both at the start
  clip("girl")->setVisible(false);
  for (const char* n : {"lajiao", "shucai", "book", "ji"}) {
    DisplayObject* target = scene_->childByName(n);
    ASSERT_NE(target, nullptr) << n;
    Rect r = target->getBounds(scene_.get());
    EXPECT_GE(r.width, 60) << n;
    EXPECT_GE(r.height, 60) << n;
    DisplayObject* hit = scene_->hitTest(r.center());
    ASSERT_NE(hit, nullptr) << n;
    EXPECT_TRUE(hit == target || hit->parent() == target) << n << " is covered at its centre";
  }
}

// The level hangs the room by the middle of its top edge 154 below the stage's top: it must
// reach the stage's bottom (795) and both sides of the widest stage (1722).
TEST_F(FlowerFairyArt, RoomCoversTheStageBelowTheHud) {
  Rect b = scene_->localBounds();
  EXPECT_GE(b.width, 1722);
  EXPECT_GE(b.height, 795 - 154);
}

// ---- the level ----

class FlowerFairyLevel : public ::testing::Test {
 public:
  void SetUp() override {
    for (const auto& f : bundleFiles(kTag))
      ASSERT_TRUE(fs::exists(fs::path(kAssets) / f)) << "build the bundle first; missing: " << f;
    start(kAssets);
  }

  void start(const std::string& assetDir) {
    static std::mt19937 rng(std::random_device{}());
    dir_ = fs::temp_directory_path() / ("tovu-flowerfairy-" + std::to_string(rng()));
    fs::create_directories(dir_);
    app_ = engine::App::create({.mode = engine::App::Mode::Headless, .width = 1280, .height = 720, .gl = false});
    engine::Mixer::instance().start("record");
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
  bool tickUntil(const std::function<bool()>& done) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      tick();
    }
    return true;
  }
  // The level placed as the hub places one, ticked until `ready` holds.
  void placeLevel(const std::function<bool()>& ready) {
    level_ = std::make_shared<GameSceneFlowerFairy>();
    Game::root->addChild(level_);
    Game::currentLevel = level_;
    ASSERT_TRUE(tickUntil(ready));
  }
  // A clip of the scene sprite (the level's child that holds the clock).
  Clip* sceneClip(const char* name) const {
    for (const auto& c : level_->children())
      if (auto* scene = dynamic_cast<Sprite*>(c.get()); scene && scene->childByName("clock"))
        return scene->childByName<Clip>(name);
    return nullptr;
  }

  fs::path dir_;
  std::unique_ptr<engine::App> app_;
  std::unique_ptr<engine::AssetLibrary> assets_;
  std::shared_ptr<GameSceneFlowerFairy> level_;
};

// Each shake must come within 60 frame passes of the one before, or the count starts again.
TEST_F(FlowerFairyLevel, ShakesCountOnlyWithinTheTimeLimit) {
  struct Case {
    std::vector<int> gaps;  // frame passes before each shake after the first
    bool wins;
    int count;              // the count after the last shake
  } cases[] = {
      {{59, 59, 59}, true, 4},
      {{0, 0, 0}, true, 4},
      {{60, 1, 1}, false, 3},
      {{60, 1, 1, 1}, true, 4},
      {{1, 1, 60, 1}, false, 2},
      {{30, 60, 30, 60}, false, 1},
  };
  for (const auto& c : cases) {
    placeLevel([&] { return sceneClip("clock") != nullptr; });
    level_->onLeftRightShaking();
    for (int gap : c.gaps) {
      tick(gap);
      level_->onLeftRightShaking();
    }
    EXPECT_EQ(level_->isOver, c.wins) << ::testing::PrintToString(c.gaps);
    EXPECT_EQ(level_->shakeCount, c.count) << ::testing::PrintToString(c.gaps);
    // The clock starts to fall 0.4 s after the fourth shake, and only then.
    tick(23);
    EXPECT_EQ(sceneClip("clock")->currentLabel(), "normal") << ::testing::PrintToString(c.gaps);
    tick(2);
    EXPECT_EQ(sceneClip("clock")->currentLabel(), c.wins ? "down" : "normal") << ::testing::PrintToString(c.gaps);
    Game::root->removeChildren(true);
    level_.reset();
  }
}

TEST_F(FlowerFairyLevel, AWonCountStaysPutAndTheCountRunsOutWhenIdle) {
  placeLevel([&] { return sceneClip("clock") != nullptr; });
  level_->onLeftRightShaking();
  tick(59);
  EXPECT_EQ(level_->shakeCount, 1);
  tick(1);
  EXPECT_EQ(level_->shakeCount, 0);
  for (int i = 0; i < 4; ++i) level_->onLeftRightShaking();
  level_->onLeftRightShaking();  // ignored once the action has begun
  tick(120);
  EXPECT_EQ(level_->shakeCount, 4);
  EXPECT_EQ(level_->curTime, 0);
}

// Without its pieces the level logs what it misses, answers no touch, and the trick still wins.
TEST_F(FlowerFairyLevel, WithoutItsBundleTheShakesStillWin) {
  TearDown();
  const fs::path empty = fs::temp_directory_path() / "tovu-flowerfairy-empty";
  fs::create_directories(empty);
  start(empty.string());
  engine::LogCapture cap;
  placeLevel([&] { return cap.contains("GameSceneFlowerFairy 没有场景 spr_game"); });
  app_->injectTouch(1, engine::TouchPhase::Began, 300, 500);
  app_->injectTouch(1, engine::TouchPhase::Ended, 300, 500);
  tick(3);
  EXPECT_FALSE(level_->isOver);
  for (int i = 0; i < 4; ++i) level_->onLeftRightShaking();
  EXPECT_TRUE(level_->isOver);
  tick(60 * 3);
  EXPECT_EQ(level_->gameMessage(), GameSceneFlowerFairy::kWinMessage);
  std::error_code ec;
  fs::remove_all(empty, ec);
}

}  // namespace
