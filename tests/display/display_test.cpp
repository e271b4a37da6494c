/*
 * Builds small display trees in memory and checks what the engine reports back: bounds and
 * coordinate conversion, child order and stage events, touch routing, clip playback, and the sizes
 * of image nodes. The touch tests feed positions straight into a Stage of 800 by 600, which picks
 * a target by hit test and lets events bubble up through the parents. The clip tests drive the
 * stage by hand, one sixtieth of a second per tick, against a fake timeline, so every frame number
 * can be worked out on paper. Clips have to be on the stage to move.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/display/button.h"
#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "engine/display/stage.h"

using namespace engine;

namespace {

// A null name leaves the quad unnamed, while "" gives it an empty name; the tree test relies on
// that difference.
std::shared_ptr<Quad> quad(float w, float h, float x = 0, float y = 0, const char* name = nullptr) {
  auto q = std::make_shared<Quad>(w, h);
  q->setPosition(x, y);
  if (name) q->setName(std::string(name));
  return q;
}

TEST(Transform, BoundsFollowScalePivotAndRotation) {
  auto parent = std::make_shared<Sprite>();
  auto q = quad(100, 50, 10, 20);
  parent->addChild(q);
  EXPECT_EQ(q->getBounds(parent.get()), (Rect{10, 20, 100, 50}));
  q->setPivot(50, 25);
  q->setScale(2);
  // A local point p lands at position + scale * (p - pivot). The left edge is 10 + 2 * (0 - 50) =
  // -90, the top is 20 + 2 * (0 - 25) = -30, and the size doubles to 200 x 100.
  EXPECT_EQ(q->getBounds(parent.get()), (Rect{-90, -30, 200, 100}));
  q->setScale(1);
  q->setRotation(static_cast<float>(M_PI / 2));
  // A quarter turn swaps width and height. The pivot is the quad's middle, so the centre stays on
  // the position's x of 10. The comparisons allow a small error because the float angle is not
  // exactly a right angle.
  Rect r = q->getBounds(parent.get());
  EXPECT_NEAR(r.width, 50, 1e-3);
  EXPECT_NEAR(r.height, 100, 1e-3);
  EXPECT_NEAR(r.center().x, 10, 1e-3);
}

TEST(Transform, WidthSetterScalesAndGlobalLocalRoundTrip) {
  auto stage = std::make_shared<Stage>(1000, 795);
  auto s = std::make_shared<Sprite>();
  s->setPosition(100, 50);
  s->setScale(2);
  stage->addChild(s);
  auto q = quad(40, 10, 5, 5);
  s->addChild(q);
  // Setting the width changes the scale, 80 / 40 = 2 across, and leaves the vertical scale at 1.
  q->setWidth(80);
  EXPECT_FLOAT_EQ(q->scaleX(), 2);
  Point g = q->localToGlobal({1, 1});
  // Inside s the point is (5 + 2 * 1, 5 + 1) = (7, 6); s then doubles it and adds its own
  // position, giving (114, 62).
  EXPECT_EQ(g, (Point{100 + 2 * (5 + 2), 50 + 2 * (5 + 1)}));
  Point back = q->globalToLocal(g);
  EXPECT_NEAR(back.x, 1, 1e-4);
  EXPECT_NEAR(back.y, 1, 1e-4);
  EXPECT_FLOAT_EQ(s->width(), 160);  // container bounds in its parent: the scaled child
}

TEST(Tree, ChildOrderNamesAndReparenting) {
  auto a = std::make_shared<Sprite>(), b = std::make_shared<Sprite>();
  auto q1 = quad(1, 1, 0, 0, "one");
  auto q2 = quad(1, 1, 0, 0, "");
  auto q3 = quad(1, 1);
  a->addChild(q1);
  a->addChild(q2);
  // Inserting at 0 pushes the others back: the order is now q3, q1, q2. Moving q3 to index 2 below
  // makes it q1, q2, q3.
  a->addChildAt(q3, 0);
  EXPECT_EQ(a->childIndex(q3.get()), 0);
  EXPECT_EQ(a->childByName("one"), q1.get());
  EXPECT_EQ(a->childByName(""), q2.get());  // empty name is a name; absent is not
  EXPECT_FALSE(q3->name().has_value());
  a->setChildIndex(q3.get(), 2);
  EXPECT_EQ(a->childAt(2), q3.get());
  // Adding a child that already has a parent moves it, so a is left with two children.
  b->addChild(q1);
  EXPECT_EQ(q1->parent(), b.get());
  EXPECT_EQ(a->numChildren(), 2);
  // A container cannot hold itself. The refusal is a null return, as it is for the longer cycle
  // below, where a already sits inside b.
  EXPECT_EQ(b->addChild(b), nullptr);
  b->addChild(a);
  EXPECT_EQ(a->addChild(b), nullptr);  // no cycles
}

TEST(Tree, StageEventsReachTheWholeSubtree) {
  auto stage = std::make_shared<Stage>(100, 100);
  auto s = std::make_shared<Sprite>();
  auto q = quad(1, 1);
  s->addChild(q);
  int added = 0, removed = 0;
  q->addEventListener(events::kAddedToStage, [&](Event&) { ++added; });
  q->addEventListener(events::kRemovedFromStage, [&](Event& e) {
    ++removed;
    EXPECT_TRUE(q->onStage());  // still on the stage while told
  });
  // Only s is added directly; q, one level further down, must be told as well, and once only.
  stage->addChild(s);
  EXPECT_EQ(added, 1);
  s->removeFromParent();
  EXPECT_EQ(removed, 1);
  EXPECT_FALSE(q->onStage());
}

TEST(Events, ListenersRemovedOneByOneOrAllAndDuringDispatch) {
  auto q = quad(1, 1);
  int a = 0, b = 0;
  int idA = q->addEventListener("ping", [&](Event&) { ++a; });
  int idB = 0;
  idB = q->addEventListener("ping", [&](Event&) { ++b; });
  q->removeEventListener("ping", idA);
  // This listener removes the second one while "ping" is being sent. The second was registered
  // earlier and has already run in the first dispatch, so b reaches 1 and stays there. In the
  // second dispatch the same id is removed again, which must do no harm.
  q->addEventListener("ping", [&](Event&) { q->removeEventListener("ping", idB); });
  q->dispatchEventWith("ping");
  q->dispatchEventWith("ping");
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  q->removeEventListeners();
  EXPECT_FALSE(q->hasEventListener("ping"));
}

struct TouchFixture : ::testing::Test {
  std::shared_ptr<Stage> stage = std::make_shared<Stage>(800, 600);
};

TEST_F(TouchFixture, HitTestIsTopmostFirstAndHonoursVisibleAndTouchable) {
  auto bottom = quad(100, 100, 0, 0, "bottom");
  auto top = quad(50, 50, 0, 0, "top");
  stage->addChild(bottom);
  stage->addChild(top);
  // Both quads cover (10, 10); the child added last lies on top and wins. At (70, 70) only the
  // larger one is left.
  EXPECT_EQ(stage->hitTest({10, 10}), top.get());
  EXPECT_EQ(stage->hitTest({70, 70}), bottom.get());
  top->setTouchable(false);
  EXPECT_EQ(stage->hitTest({10, 10}), bottom.get());
  bottom->setVisible(false);
  // With no child able to answer, the stage itself is the target, not null.
  EXPECT_EQ(stage->hitTest({10, 10}), stage.get());
  bottom->setVisible(true);
  bottom->setAlpha(0);  // fully transparent still answers: leaves test rectangles only
  EXPECT_EQ(stage->hitTest({10, 10}), bottom.get());
}

TEST_F(TouchFixture, WholeTouchTargetReportsTheContainer) {
  auto group = std::make_shared<Sprite>();
  auto inner = std::make_shared<Sprite>();
  inner->addChild(quad(20, 20, 30, 30));
  group->addChild(inner);
  stage->addChild(group);
  EXPECT_NE(stage->hitTest({35, 35}), group.get());
  // From here a hit on anything inside the group, at whatever depth, is reported as the group.
  // Empty space inside it still does not count: (5, 5) misses the quad at 30..50 and falls through
  // to the stage.
  group->setTouchGroup(true);
  EXPECT_EQ(stage->hitTest({35, 35}), group.get());
  EXPECT_EQ(stage->hitTest({5, 5}), stage.get());
}

TEST_F(TouchFixture, TouchKeepsItsTargetAndBubblesWithStagePositions) {
  auto parent = std::make_shared<Sprite>();
  auto q = quad(50, 50, 100, 100);
  parent->addChild(q);
  stage->addChild(parent);
  std::vector<std::pair<TouchPhase, Point>> seen;
  DisplayObject* seenTarget = nullptr;
  Point prev;
  // Listening on the parent shows the bubbling: the event arrives here while its target remains q.
  parent->addEventListener(events::kTouch, [&](Event& e) {
    seenTarget = e.target;
    seen.emplace_back(e.touch->phase, e.touch->global);
    prev = e.touch->previousGlobal;
  });
  stage->handleTouch(3, TouchPhase::Began, {110, 110});
  // The target is chosen when the touch begins and kept until it ends, so q still gets this move.
  // Its previous position is where the touch began.
  stage->handleTouch(3, TouchPhase::Moved, {400, 300});  // far outside q
  EXPECT_EQ(prev, (Point{110, 110}));
  stage->handleTouch(3, TouchPhase::Ended, {500, 500});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seenTarget, q.get());
  EXPECT_EQ(seen[2].first, TouchPhase::Ended);
  EXPECT_EQ(seen[2].second, (Point{500, 500}));
  EXPECT_EQ(stage->activeTouches(), 0);
}

TEST_F(TouchFixture, SimultaneousTouchesAreTrackedApart) {
  auto left = quad(100, 100, 0, 0), right = quad(100, 100, 300, 0);
  stage->addChild(left);
  stage->addChild(right);
  int leftEnded = 0, rightMoved = 0;
  left->addEventListener(events::kTouch, [&](Event& e) { leftEnded += e.touch->phase == TouchPhase::Ended; });
  right->addEventListener(events::kTouch, [&](Event& e) { rightMoved += e.touch->phase == TouchPhase::Moved; });
  stage->handleTouch(1, TouchPhase::Began, {10, 10});
  stage->handleTouch(2, TouchPhase::Began, {310, 10});
  EXPECT_EQ(stage->activeTouches(), 2);
  // Touch 2 is now over the left quad, but it began on the right one, so the right one hears the
  // move.
  stage->handleTouch(2, TouchPhase::Moved, {20, 20});
  stage->handleTouch(1, TouchPhase::Ended, {10, 10});
  EXPECT_EQ(leftEnded, 1);
  EXPECT_EQ(rightMoved, 1);
}

TEST_F(TouchFixture, ButtonTapBubblesToSpriteAndStageWithButtonAsTarget) {
  auto panel = std::make_shared<Sprite>();
  auto btn = std::make_shared<Button>();
  btn->setName(std::string("playBtn"));
  btn->face().addChild(quad(100, 40));
  btn->setPosition(200, 200);
  panel->addChild(btn);
  stage->addChild(panel);
  std::vector<std::string> heard;
  panel->addEventListener(events::kTriggered, [&](Event& e) { heard.push_back("panel:" + *e.target->name()); });
  stage->addEventListener(events::kTriggered, [&](Event& e) { heard.push_back("stage:" + *e.target->name()); });
  // (250, 220) is (50, 20) inside the 100 x 40 face. The face shrinks while pressed and returns to
  // full scale on release, and the tap is sent on release rather than on press.
  stage->handleTouch(0, TouchPhase::Began, {250, 220});
  EXPECT_TRUE(btn->pressed());
  EXPECT_LT(btn->face().scaleX(), 1);
  stage->handleTouch(0, TouchPhase::Ended, {250, 220});
  EXPECT_EQ(heard, (std::vector<std::string>{"panel:playBtn", "stage:playBtn"}));
  EXPECT_FLOAT_EQ(btn->face().scaleX(), 1);
  // Released far away: no tap.
  stage->handleTouch(0, TouchPhase::Began, {250, 220});
  // Dragging far off before letting go cancels the tap, so the list keeps its two entries from the
  // first one.
  stage->handleTouch(0, TouchPhase::Moved, {700, 500});
  stage->handleTouch(0, TouchPhase::Ended, {700, 500});
  EXPECT_EQ(heard.size(), 2u);
}

// A timeline double: records which frames were applied.
struct FakeTimeline : ClipTimeline {
  int frames;
  std::vector<ClipLabel> labelList;
  std::vector<int> applied;
  FakeTimeline(int n, std::vector<ClipLabel> l) : frames(n), labelList(std::move(l)) {}
  int frameCount() const override { return frames; }
  const std::vector<ClipLabel>& labels() const override { return labelList; }
  void apply(Clip&, int frame) override { applied.push_back(frame); }
};

struct ClipFixture : ::testing::Test {
  std::shared_ptr<Stage> stage = std::make_shared<Stage>(800, 600);
  // A label's segment runs up to the frame before the next label, or to the clip's end: idle is
  // 0..3, walk 4..6 and fall 7..9.
  std::shared_ptr<FakeTimeline> tl =
      std::make_shared<FakeTimeline>(10, std::vector<ClipLabel>{{"idle", 0}, {"walk", 4}, {"fall", 7}});
  std::shared_ptr<Clip> clip = std::make_shared<Clip>(tl, 60, false);
  void tick(int n = 1) {
    // Matches the clip's 60 frames a second, so one tick moves a playing clip by exactly one
    // frame.
    for (int i = 0; i < n; ++i) stage->advanceFrames(1.0 / 60);
  }
};

TEST_F(ClipFixture, NonLoopingSegmentStopsOnItsLastFrameAndCallsEndOnce) {
  stage->addChild(clip);
  int ends = 0, events = 0;
  clip->addEventListener(events::kComplete, [&](Event&) { ++events; });
  clip->gotoAndPlay("walk");
  clip->setOnEnd([&] { ++ends; });
  EXPECT_EQ(clip->currentFrame(), 4);
  // Two ticks go 4, 5, 6, the last frame of "walk". The end is reported on the tick after that,
  // once, and the clip then rests on 6 instead of running on into "fall".
  tick(2);
  EXPECT_EQ(clip->currentFrame(), 6);
  EXPECT_EQ(ends, 0);
  tick(5);
  EXPECT_EQ(clip->currentFrame(), 6);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(clip->currentLabel(), "walk");
  EXPECT_FALSE(clip->isPlaying());
}

TEST_F(ClipFixture, LoopingSegmentCallsEndAtEveryPass) {
  stage->addChild(clip);
  clip->setLoop(true);
  clip->gotoAndPlay("fall");  // frames 7..9
  int ends = 0;
  clip->setOnEnd([&] { ++ends; });
  // The end is reported on the tick that wraps 9 back to 7, which is the third, sixth and ninth.
  tick(9);  // 7 8 9 | 7 8 9 | 7 8 9 | 7
  EXPECT_EQ(ends, 3);
  EXPECT_EQ(clip->currentFrame(), 7);
}

TEST_F(ClipFixture, EndCallbackIsReplacedByEachAssignment) {
  stage->addChild(clip);
  int first = 0;
  clip->gotoAndPlay("fall");
  clip->setOnEnd([&] { ++first; });
  clip->setOnEnd([] {});
  // Five ticks run well past the end of the three-frame segment, so the replaced callback would
  // have counted if it were still kept.
  tick(5);
  EXPECT_EQ(first, 0);
}

TEST_F(ClipFixture, EndHandlerMayRedirectTheClip) {
  stage->addChild(clip);
  clip->gotoAndPlay("walk");
  // The end comes on the third tick. The clip must not overwrite the handler's jump afterwards,
  // and the fourth tick shows that it stays stopped at frame 0.
  clip->setOnEnd([&] { clip->gotoAndStop("idle"); });
  tick(4);
  EXPECT_EQ(clip->currentFrame(), 0);
  EXPECT_EQ(clip->currentLabel(), "idle");
}

TEST_F(ClipFixture, StopAndPlayByFrameAndLabel) {
  stage->addChild(clip);
  clip->gotoAndStop(0);
  EXPECT_EQ(clip->currentFrame(), 0);
  tick(3);
  EXPECT_EQ(clip->currentFrame(), 0);
  clip->gotoAndStop("fall");
  EXPECT_EQ(clip->currentFrame(), 7);
  clip->gotoAndPlay(5);  // from a frame: runs to the clip's last frame
  int ends = 0;
  clip->setOnEnd([&] { ++ends; });
  tick(4);
  EXPECT_EQ(clip->currentFrame(), 9);
  EXPECT_EQ(ends, 0);  // the last frame shows for a tick before the end is reported
  tick(1);
  EXPECT_EQ(ends, 1);
  LogCapture cap;
  // An unknown label is logged and leaves the clip on the frame it was showing.
  clip->gotoAndPlay("nope");
  EXPECT_EQ(clip->currentFrame(), 9);
  EXPECT_TRUE(cap.contains("nope"));
}

TEST_F(ClipFixture, OnlyClipsOnTheStageAdvanceAndResumeWhereTheyWere) {
  clip->gotoAndPlay("idle");
  stage->addChild(clip);
  tick(2);
  EXPECT_EQ(clip->currentFrame(), 2);
  clip->removeFromParent();
  // Time spent off the stage is not made up later: the clip goes on from 2 to 3 once it is back.
  tick(5);
  EXPECT_EQ(clip->currentFrame(), 2);
  stage->addChild(clip);
  tick(1);
  EXPECT_EQ(clip->currentFrame(), 3);
}

TEST_F(ClipFixture, ClipsAdvanceBeforeEnterFrameListeners) {
  stage->addChild(clip);
  clip->gotoAndPlay("idle");
  int frameSeen = -1;
  // The listener sees frame 1 on the first tick; if listeners ran before clips, it would see 0.
  clip->addEventListener(events::kEnterFrame, [&](Event&) { frameSeen = clip->currentFrame(); });
  tick();
  EXPECT_EQ(frameSeen, 1);
}

TEST(NineSliceNode, KeepsItsSizeAndBounds) {
  auto tex = Texture::blank(30, 30);
  NineSlice s(TextureRegion::whole(tex), {10, 10, 10, 10});
  EXPECT_EQ(s.localBounds(), (Rect{0, 0, 30, 30}));
  // The bounds follow the size that was set, no longer the 30 x 30 texture.
  s.setSize(200, 80);
  EXPECT_EQ(s.localBounds(), (Rect{0, 0, 200, 80}));
}

TEST(ImageNode, TrimmedRegionKeepsItsFullFrameForBounds) {
  auto tex = Texture::blank(64, 64);
  TextureRegion r;
  r.texture = tex;
  r.region = {4, 4, 20, 10};
  // The frame offsets are negative: the 20 x 10 piece sits 3 right and 5 down inside its untrimmed
  // 30 x 30 frame. Drawing uses the small rectangle at (3, 5), while bounds keep the full frame so
  // that trimming does not shift the layout.
  r.frameX = -3;
  r.frameY = -5;
  r.frameWidth = 30;
  r.frameHeight = 30;
  Image img(r);
  EXPECT_EQ(img.localBounds(), (Rect{0, 0, 30, 30}));
  EXPECT_EQ(r.drawRect(), (Rect{3, 5, 20, 10}));
}

}  // namespace
