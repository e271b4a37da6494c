/*
 * Tests the Juggler's delayed calls and tweens, and the easing curves, by advancing the clock by
 * hand, so nothing depends on real time. Most steps are 1/60 s, and the expected values follow
 * from counting them. Where a sum of steps lands on a deadline, a tolerance or spare ticks absorb
 * the rounding.
 */
#include "engine/anim/juggler.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/log.h"
#include "engine/display/image.h"
#include "engine/display/sprite.h"

using namespace engine;

namespace {
constexpr double kTick = 1.0 / 60;
NodePtr makeNode() { return std::make_shared<Quad>(10, 10); }
}  // namespace

TEST(DelayedCall, ZeroDelayRunsOnALaterAdvanceNeverAtOnce) {
  Juggler j;
  int runs = 0;
  j.delayCall(0, [&] { ++runs; });
  EXPECT_EQ(runs, 0);
  j.advanceTime(kTick);
  EXPECT_EQ(runs, 1);
  // A second advance shows that the call runs once and does not repeat.
  j.advanceTime(kTick);
  EXPECT_EQ(runs, 1);
}

TEST(DelayedCall, CallsAddedDuringAnAdvanceWaitForTheNextOne) {
  Juggler j;
  std::vector<int> order;
  j.delayCall(0, [&] {
    order.push_back(1);
    // If calls added during an advance ran in that same advance, the first check would see {1, 2},
    // and a call that keeps rescheduling itself would never let the advance end.
    j.delayCall(0, [&] { order.push_back(2); });
  });
  j.advanceTime(kTick);
  EXPECT_EQ(order, std::vector<int>{1});
  j.advanceTime(kTick);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(DelayedCall, TimeScaleZeroFreezesAndOneResumesWhereItStood) {
  Juggler j;
  int runs = 0;
  j.delayCall(0.5, [&] { ++runs; });
  j.delayCall(0, [&] { ++runs; });
  for (int i = 0; i < 15; ++i) j.advanceTime(kTick);  // 0.25 s
  // Only the zero-delay call has run; the other still has 0.25 s to go.
  EXPECT_EQ(runs, 1);
  j.setTimeScale(0);
  for (int i = 0; i < 600; ++i) j.advanceTime(kTick);
  EXPECT_EQ(runs, 1);
  j.setTimeScale(1);
  // 15 + 14 ticks make 29/60 s, just short of 0.5 s. The 30th lands on the deadline, where
  // rounding may leave it slightly under, so two more ticks are given.
  for (int i = 0; i < 14; ++i) j.advanceTime(kTick);
  EXPECT_EQ(runs, 1);
  j.advanceTime(kTick);
  j.advanceTime(kTick);
  EXPECT_EQ(runs, 2);
}

TEST(DelayedCall, CancelByIdOwnerAndSubtree) {
  Juggler j;
  auto parent = std::make_shared<Sprite>();
  auto child = makeNode();
  parent->addChild(child);
  auto other = makeNode();
  int a = 0, b = 0, c = 0;
  uint32_t ida = j.delayCall(0.1, [&] { ++a; });
  j.delayCall(0.1, [&] { ++b; }, child);
  j.delayCall(0.1, [&] { ++c; }, other);
  EXPECT_NE(ida, 0u);
  EXPECT_TRUE(j.cancelCall(ida));
  EXPECT_FALSE(j.cancelCall(ida));
  // The call counted by b is owned by the child, so it is found through the parent; the one owned
  // by the unrelated node must survive.
  j.cancelCallsIn(parent.get());
  for (int i = 0; i < 10; ++i) j.advanceTime(kTick);
  EXPECT_EQ(a + b, 0);
  EXPECT_EQ(c, 1);
  EXPECT_FALSE(j.cancelCall(ida));
}

TEST(DelayedCall, OwnerDisposedTurnsTheCallIntoANoOp) {
  Juggler j;
  auto node = makeNode();
  int runs = 0;
  j.delayCall(0.05, [&] { ++runs; }, node);
  node->dispose();
  node.reset();  // the clock keeps the owner alive; the call is skipped
  for (int i = 0; i < 10; ++i) j.advanceTime(kTick);
  EXPECT_EQ(runs, 0);
  // The skipped call must also leave the list, not just stay silent.
  EXPECT_EQ(j.callCount(), 0u);
}

TEST(DelayedCall, IdsAreUniqueWhilePending) {
  Juggler j;
  std::set<uint32_t> ids;
  // The clock never advances here, so all the calls stay pending; the set would drop a repeated id
  // and end up smaller than 1000.
  for (int i = 0; i < 1000; ++i) ids.insert(j.delayCall(1, [] {}));
  EXPECT_EQ(ids.size(), 1000u);
}

TEST(DelayedCall, CancellingInsideACallbackStopsALaterCallOfTheSameAdvance) {
  Juggler j;
  int second = 0;
  uint32_t id2 = 0;
  // id2 is captured by reference because it gets its value only after this call is registered; the
  // callback reads it during the advance.
  j.delayCall(0, [&] { j.cancelCall(id2); });
  id2 = j.delayCall(0, [&] { ++second; });
  j.advanceTime(kTick);
  EXPECT_EQ(second, 0);
}

// One sample of a curve: the progress put in, from 0 to 1, and the value it should give.
struct EaseCase {
  const char* name;
  float at;
  float expected;
};

TEST(Easing, NamedCurves) {
  // The midpoints fit cubic curves: easeIn gives 0.5^3 = 0.125 and easeOut gives 1 - 0.5^3 =
  // 0.875.
  const EaseCase cases[] = {
      {"linear", 0.25f, 0.25f},   {"easeOut", 0.5f, 0.875f},     {"easeIn", 0.5f, 0.125f},
      {"easeOut", 1.f, 1.f},      {"easeOutBack", 1.f, 1.f},     {"easeOutBack", 0.f, 0.f},
      {"easeInOut", 0.5f, 0.5f},  {"easeOutBounce", 1.f, 1.f},
  };
  for (const auto& c : cases) EXPECT_NEAR(easingByName(c.name)(c.at), c.expected, 1e-5) << c.name << " @" << c.at;
  // easeOutBack overshoots past the target before settling.
  float peak = 0;
  for (int i = 0; i <= 100; ++i) peak = std::max(peak, easingByName("easeOutBack")(i / 100.f));
  EXPECT_GT(peak, 1.05f);
  LogCapture cap;
  // An unknown name must act as linear, returning its input, and leave the name in the log.
  EXPECT_EQ(easingByName("wobbly")(0.3f), 0.3f);
  EXPECT_TRUE(cap.contains("wobbly"));
}

TEST(Tween, MovesFromCurrentValueAtStartAndCompletesOnce) {
  Juggler j;
  auto node = makeNode();
  node->setX(10);
  auto t = std::make_shared<Tween>(node, 0.5);
  t->animate(TweenProperty::X, 110);
  t->animate("alpha", 0);
  int done = 0;
  t->setOnComplete([&] { ++done; });
  j.add(t);
  node->setX(20);  // the start value is read when the tween starts running
  for (int i = 0; i < 15; ++i) j.advanceTime(kTick);
  // Halfway through 0.5 s, x is 20 + (110 - 20) / 2 = 65; starting from the earlier 10 would give
  // 60.
  EXPECT_NEAR(node->x(), 65, 0.01);
  EXPECT_NEAR(node->alpha(), 0.5, 0.01);
  // 45 ticks in all run well past the end, so a second completion would show in the count.
  for (int i = 0; i < 30; ++i) j.advanceTime(kTick);
  EXPECT_FLOAT_EQ(node->x(), 110);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(j.tweenCount(), 0u);
}

TEST(Tween, DelayAndFrozenClock) {
  Juggler j;
  auto node = makeNode();
  auto t = std::make_shared<Tween>(node, 0.1);
  t->animate(TweenProperty::Y, 100);
  t->setDelay(0.1);
  j.add(t);
  // Six ticks use up the 0.1 s delay, so the tween is only about to move; the tolerance allows for
  // rounding at that edge.
  for (int i = 0; i < 6; ++i) j.advanceTime(kTick);
  EXPECT_NEAR(node->y(), 0, 1);
  j.setTimeScale(0);
  for (int i = 0; i < 60; ++i) j.advanceTime(kTick);
  EXPECT_NEAR(node->y(), 0, 1);
  j.setTimeScale(1);
  for (int i = 0; i < 3; ++i) j.advanceTime(kTick);
  // Three ticks are 0.05 s, half of the duration, so neither the delay nor the frozen second may
  // have counted as progress.
  EXPECT_NEAR(node->y(), 50, 0.5);
}

TEST(Tween, RepeatWithReverseEndsAtStartForEvenCounts) {
  Juggler j;
  auto node = makeNode();
  node->setRotation(0.2f);
  auto t = std::make_shared<Tween>(node, 0.2);
  t->animate(TweenProperty::Rotation, -0.15f);
  t->setRepeatCount(10);
  t->setReverse(true);
  int done = 0;
  t->setOnComplete([&] { ++done; });
  j.add(t);
  float minSeen = 1;
  // Ten runs of 0.2 s take 2 s, and the loop covers 3 s. Odd runs go from 0.2 to -0.15 and even
  // ones return, so the tenth ends at the start value.
  for (int i = 0; i < 60 * 3; ++i) {
    j.advanceTime(kTick);
    minSeen = std::min(minSeen, node->rotation());
  }
  // Shows that the far end was really reached; the final rotation alone would also fit a tween
  // that never moved.
  EXPECT_NEAR(minSeen, -0.15f, 1e-4);
  EXPECT_NEAR(node->rotation(), 0.2f, 1e-4);
  EXPECT_EQ(done, 1);
}

TEST(Tween, DisposedTargetDropsTheTweenWithoutCompletion) {
  Juggler j;
  auto node = makeNode();
  auto t = std::make_shared<Tween>(node, 0.1);
  t->animate(TweenProperty::X, 5);
  bool done = false;
  t->setOnComplete([&] { done = true; });
  j.add(t);
  node->dispose();
  // 20 ticks are about 0.33 s, well beyond the 0.1 s duration, so a tween that was still alive
  // would have completed.
  for (int i = 0; i < 20; ++i) j.advanceTime(kTick);
  EXPECT_FALSE(done);
  EXPECT_EQ(j.tweenCount(), 0u);
}

TEST(Tween, RemoveTweensInSubtree) {
  Juggler j;
  auto root = std::make_shared<Sprite>();
  auto inside = makeNode();
  root->addChild(inside);
  auto outside = makeNode();
  for (auto& n : {inside, outside}) {
    auto t = std::make_shared<Tween>(n, 1);
    t->animate(TweenProperty::X, 100);
    j.add(t);
  }
  j.removeTweensIn(root.get());
  // One large step is enough: after half of the 1 s duration the remaining tween stands at 50,
  // while the removed one has not moved.
  j.advanceTime(0.5);
  EXPECT_FLOAT_EQ(inside->x(), 0);
  EXPECT_FLOAT_EQ(outside->x(), 50);
}
