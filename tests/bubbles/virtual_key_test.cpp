// On-screen direction keys: layout, touch slides between the horizontal keys, the shared
// spot of the vertical keys, the keyboard's arrow codes, and silence once off the stage.
#include <gtest/gtest.h>

#include "bubble_fixture.h"
#include "engine/core/log.h"
#include "engine/platform/keys.h"
#include "game/utils/GameVirtualKey.h"

using namespace engine;

namespace {

// Holds the keys under test and lists what they report, in order. Many tests rely on that list
// also showing what was not sent.
struct VirtualKeyTest : BubbleFixture {
  std::vector<std::string> sent;
  std::shared_ptr<GameVirtualKey> keys;

  void open() {
    keys = std::make_shared<GameVirtualKey>([this](const std::string& k) { sent.push_back(k); });
    Game::root->addChild(keys);
  }
  // The keys turn about their middle, so the pivot taken to stage coordinates is the centre,
  // whatever the rotation or scale.
  static Point centre(const Image& key) { return key.localToGlobal({key.pivotX(), key.pivotY()}); }
  // The selected look is larger and fully opaque, the unselected one normal in size and half
  // transparent. The values are compared exactly, so a change to either look must be made here as
  // well.
  static bool selected(const Image& key) { return key.scale() == 1.2f && key.alpha() == 1; }
  static bool unselected(const Image& key) { return key.scale() == 1 && key.alpha() == 0.5f; }
  // An injected key needs a tick before its report can be checked.
  void key(int code, bool down) {
    app->injectKey(code, down);
    tick();
  }
};

TEST_F(VirtualKeyTest, KeysSitInTheBottomCornersUnselected) {
  loadArt();  // the key picture is 60 x 40 and points right
  open();
  const float sw = Game::stageWidth(), sh = Game::stageHeight();
  struct Case {
    Image* key;
    // A quarter turn swaps the sides, so the 60 x 40 picture takes up 40 x 60 for up and down.
    // Both of those start at the same place, while left ends at 110 and right starts at 180.
    float left;    // where the rotated key's box starts
    float w, h;    // its size after rotation
    float degrees;
  } cases[] = {{keys->left.get(), 50, 60, 40, 180},
               {keys->right.get(), 180, 60, 40, 0},
               {keys->up.get(), sw - 150, 40, 60, -90},
               {keys->down.get(), sw - 150, 40, 60, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.key->name());
    Rect b = c.key->getBounds(nullptr);
    EXPECT_NEAR(b.x, c.left, 0.01);
    EXPECT_NEAR(b.y, sh - 140, 0.01);
    EXPECT_NEAR(b.width, c.w, 0.01);
    EXPECT_NEAR(b.height, c.h, 0.01);
    EXPECT_NEAR(c.key->rotation(), c.degrees * 3.14159265f / 180, 1e-5);
    Point mid = centre(*c.key);
    EXPECT_NEAR(mid.x, c.left + c.w / 2, 0.01);
    EXPECT_NEAR(mid.y, sh - 140 + c.h / 2, 0.01);
    EXPECT_TRUE(unselected(*c.key));
  }
  // The two vertical keys share one spot, so the child order decides which of them a touch hits.
  EXPECT_GT(keys->childIndex(keys->down.get()), keys->childIndex(keys->up.get())) << "down lies above up";
}

TEST_F(VirtualKeyTest, WithoutThePictureTheKeysAreDrawn) {
  LogCapture cap;
  open();
  EXPECT_TRUE(cap.contains("no image img_xunijian"));
  for (Image* k : {keys->left.get(), keys->right.get(), keys->up.get(), keys->down.get()}) {
    ASSERT_TRUE(k->region().valid());
    EXPECT_GT(k->width(), 0);
  }
  EXPECT_NEAR(keys->left->getBounds(nullptr).x, 50, 0.01);
}

TEST_F(VirtualKeyTest, SlidingFromLeftOntoRightAndLifting) {
  open();
  Point l = centre(*keys->left), r = centre(*keys->right);
  touch(TouchPhase::Began, l.x, l.y);
  EXPECT_TRUE(selected(*keys->left));
  EXPECT_EQ(keys->key(), "left");
  // Reports come only when the touch reaches another key. Wobbling on one key or crossing the gap
  // adds nothing, so the six touches of this test send just left, right and, on lifting, moved.
  touch(TouchPhase::Moved, l.x + 3, l.y);  // still on "left": nothing new
  touch(TouchPhase::Moved, (l.x + r.x) / 2, 300);  // between the keys: nothing new
  touch(TouchPhase::Moved, r.x, r.y);
  EXPECT_TRUE(selected(*keys->right));
  EXPECT_TRUE(unselected(*keys->left));
  EXPECT_EQ(keys->key(), "right");
  touch(TouchPhase::Moved, r.x + 2, r.y + 2);
  touch(TouchPhase::Ended, r.x, r.y);
  EXPECT_EQ(sent, (std::vector<std::string>{"left", "right", "moved"}));
  EXPECT_TRUE(unselected(*keys->left));
  EXPECT_TRUE(unselected(*keys->right));
  EXPECT_EQ(keys->key(), "none");
}

TEST_F(VirtualKeyTest, ATapOnTheVerticalSpotHitsDownUpComesFromTheKeyboard) {
  open();
  // Aims at up but hits down, which lies on top of it. Lifting sends down_out here, not the moved
  // of the horizontal keys.
  Point p = centre(*keys->up);
  touch(TouchPhase::Began, p.x, p.y);
  EXPECT_TRUE(selected(*keys->down));
  touch(TouchPhase::Ended, p.x, p.y);
  EXPECT_EQ(sent, (std::vector<std::string>{"down", "down_out"}));
  EXPECT_TRUE(unselected(*keys->down));
  EXPECT_TRUE(unselected(*keys->up));
  sent.clear();
  key(keys::kUp, true);
  // Letting go of the keyboard's up key reports nothing.
  key(keys::kUp, false);
  EXPECT_EQ(sent, (std::vector<std::string>{"up"}));
}

TEST_F(VirtualKeyTest, ArrowKeyCodes) {
  open();
  // Releasing left or right sends moved, while releasing up or down sends nothing. Keys other than
  // the arrows are ignored both ways.
  struct Case {
    int code;
    bool down;
    std::vector<std::string> sent;
  } cases[] = {{keys::kLeft, true, {"left"}},   {keys::kUp, true, {"up"}},      {keys::kRight, true, {"right"}},
               {keys::kDown, true, {"down"}},   {keys::kLeft, false, {"moved"}}, {keys::kRight, false, {"moved"}},
               {keys::kUp, false, {}},          {keys::kDown, false, {}},       {keys::kSpace, true, {}},
               {keys::kBack, false, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << (c.down ? " down" : " up"));
    // The same keys serve every row, so the reports of the row before must go first.
    sent.clear();
    key(c.code, c.down);
    EXPECT_EQ(sent, c.sent);
  }
}

TEST_F(VirtualKeyTest, NothingIsReportedOnceTheKeysLeaveTheStage) {
  open();
  Point l = centre(*keys->left);
  touch(TouchPhase::Began, l.x, l.y);  // a finger still down when the keys go
  keys->removeFromParent();
  sent.clear();
  // If the keys are 60 wide, left's centre is at 80 and right's at 210, so 130 further on would
  // have selected right.
  touch(TouchPhase::Moved, l.x + 130, l.y);
  touch(TouchPhase::Ended, l.x + 130, l.y);
  key(keys::kLeft, true);
  key(keys::kRight, false);
  tap(l.x, l.y);
  EXPECT_TRUE(sent.empty());
  // The keyboard listeners sit on the stage, which outlives the keys, so the keys must take them
  // off when they leave.
  EXPECT_FALSE(app->stage().hasEventListener(events::kKeyDown));
  EXPECT_FALSE(app->stage().hasEventListener(events::kKeyUp));

  // Removed from inside its own callback: the rest of that event says nothing more.
  sent.clear();
  // The callback reaches the object through the member, which is set by the time a report comes
  // and keeps the keys alive while they remove themselves.
  keys = std::make_shared<GameVirtualKey>([this](const std::string& k) {
    sent.push_back(k);
    keys->removeFromParent();
  });
  Game::root->addChild(keys);
  Point r = centre(*keys->right);
  touch(TouchPhase::Began, r.x, r.y);
  touch(TouchPhase::Ended, r.x, r.y);
  key(keys::kDown, true);
  // Just the first report is left: no moved on lifting, and no down from the keyboard.
  EXPECT_EQ(sent, (std::vector<std::string>{"right"}));
}

}  // namespace
