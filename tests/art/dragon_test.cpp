// Seeking the true dragon as the build ships it: the scene clip holds every child the level looks
// up, with the labels it plays and the frames its frame scripts wait for inside their segments;
// the creatures and the hero are big enough to touch and the scene fills the widest stage. Then
// the level on that bundle, for what play scripts cannot see: a drop beside the altar puts the
// hero back at his depth too, the win starts from his place, and a level without its scene
// still leads out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/display/clip.h"
#include "game/Game.h"
#include "game/level/GameSceneDragon.h"
#include "art_fixture.h"

namespace {

using namespace art_test;
using engine::Clip;
using engine::DisplayObject;
using engine::Rect;
using engine::TouchPhase;

const std::string kTag = "GameSceneDragon";

// The first frame after the segment that starts at `label`'s frame.
int segmentEnd(const Clip* clip, const char* label) {
  const int start = clip->labelFrame(label);
  int end = clip->totalFrames();
  for (const auto& l : clip->timeline()->labels())
    if (l.frame > start && l.frame < end) end = l.frame;
  return end;
}

// ---- the bundle ----

class DragonArt : public BundleSuite {
 protected:
  static void SetUpTestSuite() { load({{kTag, bundleFiles(kTag)}}); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(requireLoaded());
    scene_ = lib()->getBundle(kTag)->createClip("mc_bg");
    ASSERT_NE(scene_, nullptr);
  }
  Clip* clip(const std::string& name) const { return scene_->childByName<Clip>(name); }
  std::shared_ptr<Clip> scene_;
};

TEST_F(DragonArt, ClipsHaveEveryLabelTheScriptPlays) {
  struct Case {
    std::string clip;
    std::vector<const char*> labels;
  } cases[] = {
      {"man", {"daiji", "zuofa", "yun", "happy", "wuyu"}},
      {"snake", {"dian", "rain"}},
      {"xiyi", {"dian", "fire"}},
      {"fish", {"dian", "pao"}},
      {"xiaotovu", {"daiji", "win", "rain", "scare", "wuyu"}},
      {"p1", {"wa", "run", "wuyu"}},
      {"p2", {"wa", "run", "wuyu"}},
      {"p3", {"wa", "run", "wuyu"}},
      {"p4", {"wa", "run", "wuyu"}},
      {"p5", {"wa", "run", "wuyu"}},
  };
  for (const auto& c : cases) {
    auto* cl = clip(c.clip);
    ASSERT_NE(cl, nullptr) << c.clip;
    for (const char* l : c.labels) EXPECT_TRUE(cl->hasLabel(l)) << c.clip << " " << l;
    // Frame index 0, where the script stops them, is the resting look, outside every action.
    if (c.clip != "man" && c.clip != "xiaotovu") {
      EXPECT_GT(cl->labelFrame(c.labels[0]), 0) << c.clip;
    }
  }
  EXPECT_NE(scene_->childByName("middle"), nullptr);
}

// Frame scripts count over the whole timeline from 1; each must fall inside the segment that
// plays when it is meant to fire, or it never fires.
TEST_F(DragonArt, ScriptedFramesFallInsideTheirSegments) {
  struct Case {
    const char* clip;
    const char* label;
    std::vector<int> frames;
  } cases[] = {
      {"xiaotovu", "win", {45, 95}},
      {"snake", "dian", {75, 125}},
      {"xiyi", "dian", {85, 135}},
      {"fish", "dian", {85, 135}},
      {"man", "yun", {165}},
  };
  for (const auto& c : cases) {
    auto* cl = clip(c.clip);
    ASSERT_NE(cl, nullptr) << c.clip;
    const int start = cl->labelFrame(c.label), end = segmentEnd(cl, c.label);
    for (int f : c.frames) {
      EXPECT_GE(f - 1, start) << c.clip << " " << c.label << " " << f;
      EXPECT_LT(f - 1, end) << c.clip << " " << c.label << " " << f;
    }
  }
}

TEST_F(DragonArt, TouchTargetsAreBigEnough) {
  for (const char* n : {"snake", "xiyi", "fish", "xiaotovu"}) {
    Rect r = scene_->childByName(n)->getBounds(scene_.get());
    EXPECT_GE(r.width, 60) << n;
    EXPECT_GE(r.height, 60) << n;
  }
}

// The level hangs the 605-wide scene by the middle of its top edge at the top centre of the
// stage: its backdrop must reach both sides of the widest stage (1766) and its bottom (795).
TEST_F(DragonArt, SceneFillsTheWidestStage) {
  const Rect b = scene_->localBounds();
  const float margin = (1766 - 605) / 2.0f;
  EXPECT_LE(b.x, -margin);
  EXPECT_GE(b.x + b.width, 605 + margin);
  EXPECT_LE(b.y, 0);
  EXPECT_GE(b.y + b.height, 795);
}

// ---- the level on that bundle ----

class DragonLevel : public LevelHubTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LevelHubTest::SetUp());
    const std::string missing = missingOf(bundleFiles(kTag));
    ASSERT_TRUE(missing.empty()) << "build the assets first; missing: " << missing;
  }
  void placeLevel() {
    level_ = place<GameSceneDragon>([this](GameSceneDragon& l) { return (scene_ = findScene(l)) != nullptr; });
    ASSERT_NE(scene_, nullptr);
    hero_ = static_cast<Clip*>(scene_->childByName("xiaotovu"));
  }
  static Clip* findScene(GameSceneDragon& level) {
    for (const auto& c : level.children())
      if (auto* s = dynamic_cast<Clip*>(c.get()); s && s->childByName("middle")) return s;
    return nullptr;
  }
  // A drag of the hero through the real touch path, from his centre by (dx, dy) in four steps.
  void dragHero(float dx, float dy) {
    const auto p = hero_->getBounds(nullptr).center();
    app()->injectTouch(1, TouchPhase::Began, p.x, p.y);
    tick();
    for (int i = 1; i <= 4; ++i) {
      app()->injectTouch(1, TouchPhase::Moved, p.x + dx * i / 4, p.y + dy * i / 4);
      tick();
      if (i == 2) movedDepth_ = scene_->childIndex(hero_);
    }
    app()->injectTouch(1, TouchPhase::Ended, p.x + dx, p.y + dy);
    tick();
  }

  std::shared_ptr<GameSceneDragon> level_;
  Clip* scene_ = nullptr;
  Clip* hero_ = nullptr;
  int movedDepth_ = -1;
};

// While dragged the hero is drawn above everything; dropped beside the altar he is back at his
// place and his depth, every time.
TEST_F(DragonLevel, ADropBesideTheAltarRestoresPlaceAndDepth) {
  ASSERT_NO_FATAL_FAILURE(placeLevel());
  const float x = hero_->x(), y = hero_->y();
  const int depth = scene_->childIndex(hero_);
  ASSERT_LT(depth, scene_->numChildren() - 1);
  for (auto [dx, dy] : {std::pair{200.f, 30.f}, {300.f, -300.f}, {-500.f, -450.f}}) {
    dragHero(dx, dy);
    EXPECT_EQ(movedDepth_, scene_->numChildren() - 1) << dx;
    EXPECT_EQ(hero_->x(), x) << dx;
    EXPECT_EQ(hero_->y(), y) << dx;
    EXPECT_EQ(scene_->childIndex(hero_), depth) << dx;
  }
  EXPECT_FALSE(level_->isActing());
}

// On the altar the hero is put back at his place at once and plays "win" from there; the level
// takes no touch from then on.
TEST_F(DragonLevel, TheWinStartsFromTheHerosPlace) {
  ASSERT_NO_FATAL_FAILURE(placeLevel());
  const float x = hero_->x(), y = hero_->y();
  const auto altar = scene_->childByName("middle")->getBounds(nullptr).center();
  const auto p = hero_->getBounds(nullptr).center();
  dragHero(altar.x - p.x, altar.y - p.y);
  EXPECT_TRUE(level_->isActing());
  EXPECT_FALSE(level_->touchable());
  EXPECT_EQ(hero_->x(), x);
  EXPECT_EQ(hero_->y(), y);
  EXPECT_EQ(hero_->currentLabel(), "win");
}

// The crackle repeats until stopped. When a pause holds the clock while the snake passes the
// frame that stops it (clips go on playing), it still stops when the snake's change ends.
TEST_F(DragonLevel, TheCrackleStopsEvenWhenItsFrameWasMissed) {
  ASSERT_NO_FATAL_FAILURE(placeLevel());
  auto* snake = static_cast<Clip*>(scene_->childByName("snake"));
  const auto p = snake->getBounds(nullptr).center();
  app()->injectTouch(1, TouchPhase::Began, p.x, p.y);
  tick();
  app()->injectTouch(1, TouchPhase::Ended, p.x, p.y);
  tick();
  ASSERT_NE(level_->getSoundChannel(level_->dianID), nullptr);
  Game::juggler().setTimeScale(0);
  ASSERT_TRUE(tickUntil([&] { return snake->currentFrame() > 80; }));
  Game::juggler().setTimeScale(1);
  tick();
  EXPECT_NE(level_->getSoundChannel(level_->dianID), nullptr);  // the frame was not seen
  ASSERT_TRUE(tickUntil([&] { return snake->currentLabel() == "rain"; }));
  EXPECT_EQ(level_->getSoundChannel(level_->dianID), nullptr);
}

// Without its scene the level logs what it misses and builds no script; the HUD still leads out.
TEST_F(DragonLevel, WithoutItsSceneTheLevelStillRuns) {
  stop();
  const auto empty = std::filesystem::temp_directory_path() / "tovu-dragon-empty";
  std::filesystem::create_directories(empty);
  ASSERT_NO_FATAL_FAILURE(start(empty.string(), false));
  engine::LogCapture cap;
  level_ = place<GameSceneDragon>([&](GameSceneDragon&) { return cap.contains("GameSceneDragon 没有场景 mc_bg"); });
  tick(60);
  EXPECT_EQ(level_->gameState(), "");
  EXPECT_FALSE(level_->isActing());
  std::error_code ec;
  std::filesystem::remove_all(empty, ec);
}

}  // namespace
