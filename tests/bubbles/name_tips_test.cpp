// Name tags and following: where a tag sits on its character, how it keeps its offset, the
// bounds-following mode, and a character that goes away.
#include <gtest/gtest.h>

#include "bubble_fixture.h"
#include "engine/core/log.h"
#include "engine/display/image.h"
#include "game/utils/NameTips.h"

using namespace engine;

namespace {

using NameTipsTest = BubbleFixture;

// A character at (100, 200) whose picture's bounds start at (80, 150), 40 wide.
std::shared_ptr<Sprite> character() {
  // The body's offset keeps the hero's origin apart from its bounds: 100 - 20 = 80 and 200 - 50 =
  // 150. A tag placed by the origin instead of the bounds would show up as a wrong height.
  auto hero = std::make_shared<Sprite>();
  auto body = std::make_shared<Quad>(40, 90);
  body->setPosition(-20, -50);
  hero->addChild(body);
  hero->setPosition(100, 200);
  return hero;
}

TEST_F(NameTipsTest, SitsOnTheTopCentreAndKeepsItsOffset) {
  auto hero = character();
  level->addChild(hero);
  auto tag = std::make_shared<NameTips>("牛郎");
  level->addChild(tag);
  // Fixes the offset from the hero's position at this moment: (100, 150) against (100, 200) is (0,
  // -50). After the move to (300, 260) the tag therefore sits at (300, 210).
  tag->followTopOf(hero);
  EXPECT_FLOAT_EQ(tag->x(), 100);
  EXPECT_FLOAT_EQ(tag->y(), 150);
  // Without this the level's tick would not reach the tag.
  level->addToFrame(tag);
  hero->setPosition(300, 260);
  tick();
  EXPECT_FLOAT_EQ(tag->x(), 300);
  EXPECT_FLOAT_EQ(tag->y(), 210);
}

TEST_F(NameTipsTest, OriginIsTheMiddleOfTheBottomEdge) {
  for (bool art : {true, false}) {
    SCOPED_TRACE(art ? "with art" : "plain box");
    if (art && !assets->getBundle("Art")) loadArt();
    // The bundle loaded in the first round has to go, or the plain box would not be used.
    if (!art) assets->removeBundle("Art");
    LogCapture cap;
    NameTips tag("织女");
    EXPECT_EQ(dynamic_cast<NineSlice*>(tag.background()) != nullptr, art);
    EXPECT_EQ(cap.contains("no picture s9_name"), !art);
    // Measured in the tag's own space, where the origin is the point that follows the character.
    // Text 45 wide gives a back of 60 starting at -30, with the text at -25.
    Rect back = tag.background()->getBounds(&tag);
    EXPECT_FLOAT_EQ(back.width, tag.textField()->textBounds().width + 15);
    EXPECT_FLOAT_EQ(back.x, -back.width / 2);
    EXPECT_FLOAT_EQ(back.y + back.height, 0);
    EXPECT_FLOAT_EQ(tag.textField()->x(), back.x + 5);
    EXPECT_FLOAT_EQ(tag.textField()->y(), back.y);
    EXPECT_EQ(tag.textField()->text(), "织女");
    EXPECT_EQ(tag.textField()->color(), 0xFFFFFFu);
    EXPECT_TRUE(tag.textField()->format().bold);
  }
}

TEST_F(NameTipsTest, FollowBoxTracksTheBoundsAndAGoneCharacterIsLetGo) {
  auto hero = character();
  level->addChild(hero);
  auto tag = std::make_shared<NameTips>("x");
  level->addChild(tag);
  tag->followDisplayObject(hero);
  tag->followBox(0, -4);
  // Called directly because this tag is in no frame list. The bounds start at height 150, so the
  // tag goes to 150 - 4 = 146; with the body at -80 it goes to 200 - 80 - 4 = 116.
  tag->onFrame();
  EXPECT_FLOAT_EQ(tag->x(), 100);
  EXPECT_FLOAT_EQ(tag->y(), 146);
  hero->childAt(0)->setY(-80);  // the picture grows upwards: the tag rises with it
  tag->onFrame();
  EXPECT_FLOAT_EQ(tag->y(), 116);

  hero->removeFromParent(true);
  // The test's own reference must go too, or the tag's weak one would not expire. The tag then
  // keeps its last place.
  hero.reset();
  tag->onFrame();
  EXPECT_TRUE(tag->followRole.expired());
  EXPECT_FLOAT_EQ(tag->y(), 116);
  // Following nothing is allowed, and the next frame must cope with it.
  tag->followDisplayObject(nullptr);
  tag->onFrame();
}

}  // namespace
