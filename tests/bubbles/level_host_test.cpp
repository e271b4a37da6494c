// Bubbles, tags and keys hung on a real level through its own operations.
#include <gtest/gtest.h>

#include "bubble_fixture.h"
#include "engine/display/image.h"
#include "engine/platform/keys.h"
#include "game/LevelRef.h"
#include "game/utils/DialogBox.h"
#include "game/utils/GameVirtualKey.h"
#include "game/utils/NameTips.h"

using namespace engine;

namespace {

struct LevelHostTest : BubbleFixture {
  // onReset has to come before addChild, because adding the level starts its scene, and by then it
  // must know whether it was restarted.
  std::shared_ptr<LevelRef> startLevel(bool restarted) {
    auto lvl = std::make_shared<LevelRef>("GameSceneBubbleTest");
    if (restarted) lvl->onReset();
    Game::root->addChild(lvl);  // no files: the scene starts at once
    return lvl;
  }
};

TEST_F(LevelHostTest, QuickBubbleWaitsOnlyInAFreshLevelAndLeavesWhenFaded) {
  for (bool restarted : {false, true}) {
    SCOPED_TRACE(restarted ? "restarted" : "fresh");
    auto lvl = startLevel(restarted);
    auto hero = std::make_shared<Quad>(40, 80);
    hero->setPosition(200, 300);
    lvl->addChild(hero);
    // The position is the middle of the hero's top edge plus the offset: 200 + 40 / 2 + 0 = 220
    // and 300 - 20 = 280. The -1 is the horizontal scale, which mirrors the bubble.
    auto first = lvl->quickDialogBox(hero, "哈", 0, -20, 240, 100, -1, 0.5);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parent(), lvl.get());
    EXPECT_FLOAT_EQ(first->x(), 220);
    EXPECT_FLOAT_EQ(first->y(), 280);
    EXPECT_TRUE(first->mirrored());
    EXPECT_EQ(first->getTime(), 0.5);
    EXPECT_EQ(first->delay, restarted ? 0 : 120);
    auto second = lvl->quickDialogBox(hero, "嘿");
    EXPECT_EQ(second->delay, 0);
    bool out = false;
    first->onOut = [&] { out = true; };
    hero->setX(260);
    // Room for the longest case: 120 frames of waiting, the typing, 30 frames of stay and the
    // fade.
    for (int i = 0; i < 400 && !out; ++i) tick();
    EXPECT_TRUE(out);
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(first->txtField->text(), "哈");
    lvl->removeFromParent(true);
  }
}

TEST_F(LevelHostTest, NameTagFollowsItsCharacterInTheLevel) {
  auto lvl = startLevel(false);
  auto hero = std::make_shared<Quad>(40, 80);
  hero->setPosition(80, 150);
  lvl->addChild(hero);
  auto tag = lvl->addNameToDisplay(hero, "嫦娥");
  ASSERT_TRUE(tag);
  EXPECT_FLOAT_EQ(tag->x(), 100);
  EXPECT_FLOAT_EQ(tag->y(), 150);
  // The test registers the tag nowhere itself, so addNameToDisplay must have arranged the
  // following. The tag keeps to the middle of the top edge: 180 + 40 / 2 = 200, at height 100.
  hero->setPosition(180, 100);
  tick();
  EXPECT_FLOAT_EQ(tag->x(), 200);
  EXPECT_FLOAT_EQ(tag->y(), 100);
  EXPECT_EQ(lvl->getNameTips(hero.get()), tag);
}

TEST_F(LevelHostTest, KeysOpenedByTheLevelReportThroughIt) {
  auto lvl = startLevel(false);
  std::vector<std::string> sent;
  // The callback refers to a local list, so the level has to be taken off before the test ends.
  lvl->openVirtualKey([&](const std::string& k) { sent.push_back(k); });
  auto keys = std::dynamic_pointer_cast<GameVirtualKey>(lvl->getVirtualKey());
  ASSERT_TRUE(keys);
  EXPECT_TRUE(keys->onStage());
  app->injectKey(engine::keys::kRight, true);
  tick();
  // Taking the level away must silence its keys too: the left arrow pressed afterwards may not
  // reach the list.
  lvl->removeFromParent(true);
  app->injectKey(engine::keys::kLeft, true);
  tick();
  EXPECT_EQ(sent, std::vector<std::string>{"right"});
}

}  // namespace
