// Nine-tailed fox as the build ships it: the bundle holds every instance name and label the
// level plays, touch targets of a usable size, and the hero's "hit" frames where the frame
// scripts look; then the level on that bundle for what play scripts cannot see: the finds'
// random looks, their order below the bone, and a fresh draw on each replay.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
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
#include "game/level/GameSceneGumiho.h"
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

const std::string kTag = "GameSceneGumiho";

// ---- the bundle ----

class GumihoArt : public BundleSuite {
 protected:
  static void SetUpTestSuite() { load({{kTag, bundleFiles(kTag)}}); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(requireLoaded());
    scene_ = lib()->getBundle(kTag)->createSprite("spr_gameScene");
    ASSERT_NE(scene_, nullptr);
  }
  std::shared_ptr<Sprite> scene_;
};

TEST_F(GumihoArt, ClipsHaveEveryLabelTheScriptPlays) {
  struct Case {
    const char* clip;
    std::vector<const char*> labels;
  } cases[] = {
      {"tovu", {"standbyAction", "c1", "c2", "xiao", "hit", "cry1", "cry", "meng"}},
      {"hu", {"standby", "s1", "s2", "s4", "s5"}},
      {"yubing", {"angry", "hit1", "hit2", "c1", "c2", "c3", "c4", "c5"}},
      {"stone", {"change", "change1"}},
      {"doghome", {"standby", "null"}},
      {"dog", {"standby", "sitDown"}},
      {"toilet", {"standby", "open"}},
      {"vegetable", {"standby", "s1"}},
      {"leaf", {}},
  };
  for (const auto& c : cases) {
    auto* clip = scene_->childByName<Clip>(c.clip);
    ASSERT_NE(clip, nullptr) << c.clip;
    for (const char* l : c.labels) EXPECT_TRUE(clip->hasLabel(l)) << c.clip << " " << l;
  }
  EXPECT_NE(scene_->childByName<engine::Image>("gutou"), nullptr);
  EXPECT_NE(scene_->childByName("pen"), nullptr);
  auto find = lib()->getBundle(kTag)->createClip("mc_shuiguo");
  ASSERT_NE(find, nullptr);
  for (const char* l : {"s1", "s2", "s3", "s4"}) EXPECT_TRUE(find->hasLabel(l)) << l;
}

// The cabbage the hoe turns up must not pass for one still growing in the patch: the patch's
// cabbages are low and round, the find is a tall napa cabbage.
TEST_F(GumihoArt, TheCabbageFindIsUnlikeThePatchsCabbages) {
  auto find = lib()->getBundle(kTag)->createClip("mc_shuiguo");
  ASSERT_NE(find, nullptr);
  find->gotoAndStop("s3");
  const Rect f = find->getBounds(find.get());
  EXPECT_GT(f.height, f.width * 1.2f);
  auto* patch = scene_->childByName<Clip>("vegetable");
  ASSERT_NE(patch, nullptr);
  patch->gotoAndStop("standby");
  ASSERT_GT(patch->numChildren(), 1);
  const Rect grown = patch->childAt(1)->getBounds(patch);
  EXPECT_GT(grown.width, grown.height);
}

// The farmyard's ground starts where it meets the hills, y -74 at its lowest: everything that
// stands in the yard (and the dog, sitting where the level runs it, half its height above the
// fox's origin) must have its feet below that line, and the ground must fill the widest stage.
TEST_F(GumihoArt, PropsStandOnTheGround) {
  constexpr float kGroundTop = -74;
  for (const char* n : {"doghome", "pen", "hu", "stone", "vegetable", "toilet", "tovu"}) {
    auto* d = scene_->childByName(n);
    ASSERT_NE(d, nullptr) << n;
    const Rect r = d->getBounds(scene_.get());
    EXPECT_GT(r.y + r.height, kGroundTop) << n;
  }
  auto* dog = scene_->childByName<engine::Clip>("dog");
  auto* fox = scene_->childByName("hu");
  ASSERT_NE(dog, nullptr);
  for (const char* l : {"standby", "sitDown"}) {
    dog->gotoAndStop(l);
    dog->setPosition(fox->x(), fox->y() - dog->height() * 0.5f);
    const Rect r = dog->getBounds(scene_.get());
    EXPECT_GT(r.y + r.height, kGroundTop + 10) << l;
  }
  // The ground is the scene's first two pictures, the fill and its edge along the hills.
  Rect ground = scene_->childAt(0)->getBounds(scene_.get());
  ground = ground.united(scene_->childAt(1)->getBounds(scene_.get()));
  EXPECT_LE(ground.y, kGroundTop);
  EXPECT_LE(ground.x, -1766 / 2.0f);
  EXPECT_GE(ground.x + ground.width, 1766 / 2.0f);
  EXPECT_GE(ground.y + ground.height, 795 / 2.0f);
}

TEST_F(GumihoArt, TouchTargetsAreBigEnoughAndHitHoldsItsFrameScripts) {
  for (const char* n : {"tovu", "hu", "toilet", "gutou"}) {
    Rect r = scene_->childByName(n)->getBounds(scene_.get());
    EXPECT_GE(r.width, 60) << n;
    EXPECT_GE(r.height, 60) << n;
  }
  // The punches' frame scripts count the whole clip from 1: frames 40 and 54 must be "hit".
  auto* tovu = scene_->childByName<Clip>("tovu");
  const int hit = tovu->labelFrame("hit");
  ASSERT_EQ(hit, 0);
  for (const char* other : {"standbyAction", "c1", "c2", "xiao", "cry1", "cry", "meng"})
    EXPECT_GT(tovu->labelFrame(other), 53) << other;
  // The pen lies away from where the bone turns up, so it has to be dragged there.
  Rect pen = scene_->childByName("pen")->getBounds(scene_.get());
  Rect bone = scene_->childByName("gutou")->getBounds(scene_.get());
  EXPECT_FALSE(pen.intersects(bone));
}

// ---- the level on that bundle ----

class GumihoLevel : public ::testing::Test {
 public:
  void SetUp() override {
    const std::string missing = missingOf(commonFiles()) + missingOf(bundleFiles(kTag));
    ASSERT_TRUE(missing.empty()) << "build the assets first; missing: " << missing;
    static std::mt19937 rng(std::random_device{}());
    dir_ = fs::temp_directory_path() / ("tovu-gumiho-" + std::to_string(rng()));
    fs::create_directories(dir_);
    app_ = engine::App::create({.mode = engine::App::Mode::Headless, .width = 1920, .height = 1080, .gl = false});
    engine::Mixer::instance().start("record");
    assets_ = std::make_unique<engine::AssetLibrary>(kAssets);
    Game::app = app_.get();
    Game::assets = assets_.get();
    Game::openStore(dir_.string());
    Game::clock = [this] { return 1.7e12 + app_->ticks() * 1000.0 / 60; };
    TovuSDKConfig::resetForTests();
    TovuSDK::resetForTests();
    auto root = std::make_shared<ToolsRef>();
    app_->stage().addChild(root);
    Game::initRoot(root);
    assets_->enqueueBundle("LevelCommonMenu", commonFiles(), 60);
    bool done = false;
    assets_->loadQueue([&](double p) { done = done || p >= 1; });
    ASSERT_TRUE(waitFor([this] { tick(); }, [&] { return done; }));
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

  void tick() {
    app_->tick();
    assets_->update();
    engine::Mixer::instance().update();
  }

  void placeLevel() {
    level_ = std::make_shared<GameSceneGumiho>();
    Game::root->addChild(level_);
    Game::currentLevel = level_;
    ASSERT_TRUE(waitFor([this] { tick(); }, [&] { return level_->finds().size() == 10; }));
  }
  void endLevel() {
    Game::root->removeChildren(true);
    level_.reset();
  }
  std::vector<std::string> looks() const {
    std::vector<std::string> out;
    for (const auto& f : level_->finds()) out.push_back(f->currentLabel());
    return out;
  }

  fs::path dir_;
  std::unique_ptr<engine::App> app_;
  std::unique_ptr<engine::AssetLibrary> assets_;
  std::shared_ptr<GameSceneGumiho> level_;
};

TEST_F(GumihoLevel, FindsAreHiddenStackedAndEachShowsOneOfFourLooks) {
  std::srand(11);
  placeLevel();
  const auto& finds = level_->finds();
  auto* scene = finds.front()->parent();
  ASSERT_NE(scene, nullptr);
  auto* patch = scene->childByName("vegetable");
  ASSERT_NE(patch, nullptr);
  for (size_t i = 0; i < finds.size(); ++i) {
    const auto& f = finds[i];
    EXPECT_TRUE(f->hasName("shuiguo" + std::to_string(i)));
    EXPECT_FALSE(f->visible()) << i;
    EXPECT_FALSE(f->touchable()) << i;
    EXPECT_FALSE(f->isPlaying()) << i;
    const std::string l = f->currentLabel();
    EXPECT_TRUE(l == "s1" || l == "s2" || l == "s3" || l == "s4") << i << " " << l;
    // Each new find went in just above the patch, below the ones before it.
    EXPECT_EQ(scene->childIndex(f.get()), scene->childIndex(patch) + static_cast<int>(finds.size() - i)) << i;
  }
  // Ten draws of four looks: more than one look turns up.
  const auto first = looks();
  bool mixed = false;
  for (const auto& l : first) mixed = mixed || l != first.front();
  EXPECT_TRUE(mixed);
}

TEST_F(GumihoLevel, AReplayDrawsTheLooksAnew) {
  std::srand(5);
  placeLevel();
  const auto first = looks();
  endLevel();
  placeLevel();
  EXPECT_NE(looks(), first);
}

// The hero digs where the bone turns up (after the fifth stroke): it must show in front of him.
TEST_F(GumihoLevel, TheBoneTurnsUpInFrontOfTheHero) {
  placeLevel();
  auto* scene = level_->finds().front()->parent();
  ASSERT_NE(scene, nullptr);
  auto* hero = scene->childByName("tovu");
  auto* bone = scene->childByName("gutou");
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(bone, nullptr);
  const auto p = hero->getBounds(nullptr).center();
  app_->injectTouch(1, engine::TouchPhase::Began, p.x, p.y);
  tick();
  app_->injectTouch(1, engine::TouchPhase::Ended, p.x, p.y);
  for (int i = 0; i < 60 * 4.1; ++i) tick();
  ASSERT_TRUE(bone->shown());
  EXPECT_TRUE(bone->getBounds(nullptr).intersects(hero->getBounds(nullptr))) << "the case this guards";
  EXPECT_GT(scene->childIndex(bone), scene->childIndex(hero));
}

}  // namespace
