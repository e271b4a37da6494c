// The rules ToolsRef keeps for align, fillStage and coverStage, applied again on a resize.
#include <gtest/gtest.h>

#include "engine/display/image.h"
#include "engine/display/stage.h"
#include "game/Game.h"

namespace {

using namespace engine;

// Registers layout rules on nodes of a headless app, changes the device size and checks where the
// nodes land. The game's statics point at the app without owning it, so set-up fills them before
// the root is built, and tear-down shuts the game down before the app is destroyed. Expected
// positions are mostly worked out from the current stage width, so the same checks hold at each
// size.
struct AlignRules : ::testing::Test {
  std::unique_ptr<App> app;
  std::shared_ptr<ToolsRef> screen;
  void SetUp() override {
    app = App::create({.mode = App::Mode::Headless, .width = 1413, .height = 795, .gl = false});
    Game::app = app.get();
    auto root = std::make_shared<ToolsRef>();
    app->stage().addChild(root);
    Game::initRoot(root);
    screen = std::make_shared<ToolsRef>();
    root->addChild(screen);
  }
  void TearDown() override {
    Game::shutdown();
    Game::app = nullptr;
    app.reset();
  }
  float W() const { return app->stage().stageWidth(); }
  static std::shared_ptr<Sprite> box(float w, float h) {
    auto s = std::make_shared<Sprite>();
    s->addChild(std::make_shared<Quad>(w, h));
    return s;
  }
};

TEST_F(AlignRules, RulesFollowTheStageAndKeepLaterMoves) {
  // A centred scene nudged down, a side button inside it by stage edge, a button from the right.
  auto scene = box(600, 400);
  screen->addChild(scene);
  scene->alignPivotToCenter();
  screen->align(scene.get());
  // The nudge comes after align, so the rule has to carry it along: y stays 795 / 2 + 5 = 402.5,
  // not 397.5.
  scene->setY(scene->y() + 5);
  auto side = box(50, 50);
  scene->addChild(side);
  // The 55 counts from the stage's left edge although the button sits in the scene. At width 1413
  // the scene starts at 706.5 - 300 = 406.5, so the button's own x must be -351.5; hence the check
  // in global coordinates.
  screen->align(side.get(), 55.0);
  auto corner = box(50, 50);
  screen->addChild(corner);
  // The 60 places the box's origin, not its right edge: at width 1413 x is 1353 and the 50 wide
  // box ends at 1403.
  screen->align(corner.get(), std::nullopt, 60.0, 10.0, std::nullopt, std::nullopt, std::nullopt);
  // Aligned twice: only the second rule counts.
  auto twice = box(10, 10);
  screen->addChild(twice);
  screen->align(twice.get(), 0.0);
  screen->align(twice.get(), std::nullopt, 20.0);

  for (auto [w, h] : {std::pair{1060, 795}, {1855, 795}, {900, 900}, {1413, 795}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    app->setDeviceSize(w, h);
    EXPECT_FLOAT_EQ(scene->x(), W() / 2);
    EXPECT_FLOAT_EQ(scene->y(), 795 / 2.f + 5);
    EXPECT_FLOAT_EQ(side->localToGlobal({0, 0}).x, 55);
    EXPECT_FLOAT_EQ(corner->x(), W() - 60);
    EXPECT_FLOAT_EQ(corner->y(), 10);
    EXPECT_FLOAT_EQ(twice->x(), W() - 20);
  }
}

TEST_F(AlignRules, FillAndCoverRulesKeepTheStageCovered) {
  auto dim = std::make_shared<Quad>(1, 1);
  screen->addChild(dim);
  screen->fillStage(dim.get());
  auto centred = std::make_shared<ToolsRef>();  // an overlay whose origin is the stage centre
  Game::root->addChild(centred);
  centred->align(centred.get());
  auto q = std::make_shared<Quad>(1, 1);
  centred->addChild(q);
  // The parent's origin is the stage centre, so covering a 1060 wide stage needs a local left edge
  // of -530.
  centred->fillStage(q.get(), true);
  auto backdrop = box(1800, 820);
  screen->addChild(backdrop);
  backdrop->alignPivotToCenter();
  // Only the width can force scaling here, as 820 already exceeds 795: at 1855 the scale is 1855 /
  // 1800, about 1.03, and at 1060 and 1413 it stays 1.
  screen->coverStage(backdrop.get());

  for (int w : {1060, 1855, 1413}) {
    SCOPED_TRACE(w);
    app->setDeviceSize(w, 795);
    const Rect stage{0, 0, W(), 795};
    for (DisplayObject* n : {static_cast<DisplayObject*>(dim.get()), static_cast<DisplayObject*>(q.get())}) {
      const Rect b = n->getBounds(nullptr);
      EXPECT_FLOAT_EQ(b.x, 0);
      EXPECT_FLOAT_EQ(b.y, 0);
      EXPECT_FLOAT_EQ(b.width, stage.width);
      EXPECT_FLOAT_EQ(b.height, stage.height);
    }
    const Rect bb = backdrop->getBounds(nullptr);
    EXPECT_LE(bb.x, 0);
    EXPECT_GE(bb.right(), stage.width);
    EXPECT_FLOAT_EQ(backdrop->scaleX(), std::max(1.f, W() / 1800));  // never shrunk below its size
  }
}

TEST_F(AlignRules, NodesTakenOffTheStageForgetTheirRules) {
  auto gone = std::make_shared<ToolsRef>();
  Game::root->addChild(gone);
  auto b = box(10, 10);
  gone->addChild(b);
  gone->align(b.get(), std::nullopt, 20.0);
  gone->removeFromParent();  // its children are disposed, its rules dropped
  app->setDeviceSize(1060, 795);
  EXPECT_TRUE(b->disposed());
  // A rule still in force would have moved it to 1060 - 20 = 1040. The test's own pointer keeps
  // the disposed node readable.
  EXPECT_FLOAT_EQ(b->x(), 1413 - 20);
}

}  // namespace
