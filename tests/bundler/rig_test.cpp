// Rigs and motions: parts follow their parents, matrices turn back into placements exactly,
// uses move, flip, re-skin and re-time motions.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"
#include "tools/bundler/affine.h"
#include "tools/bundler/clip_bake.h"

namespace bundler {
namespace {

using namespace bundler::test;

// The engine's node transform (display_object.cpp), written out independently.
engine::Point engineApply(const engine::ChildPlacement& p, engine::Point local) {
  // skewY turns the local x axis and skewX the local y axis, so equal skews are a plain rotation.
  // With both at 90 and scale 1, local (1, 0) lands on (0, 1) before the move.
  double kx = p.skewX * 3.14159265358979 / 180, ky = p.skewY * 3.14159265358979 / 180;
  double a = p.scaleX * std::cos(ky), b = p.scaleX * std::sin(ky);
  double c = -p.scaleY * std::sin(kx), d = p.scaleY * std::cos(kx);
  return {static_cast<float>(a * local.x + c * local.y + p.x), static_cast<float>(b * local.x + d * local.y + p.y)};
}

// The three parts form a chain along x: body at 0, arm at 10, hand at 20 when at rest. No part
// uses img_claw by itself; it appears only through a skin or the slide motion's image key.
const std::string kRig = R"(
bundle: R
images:
  img_body: {source: ')" + rectSvg(10, 10, 0, 0, 10, 10) + R"('}
  img_arm: {source: ')" + rectSvg(10, 4, 0, 0, 10, 4) + R"('}
  img_hand: {source: ')" + rectSvg(4, 4, 0, 0, 4, 4) + R"('}
  img_claw: {source: ')" + rectSvg(4, 4, 0, 0, 4, 4) + R"('}
rigs:
  bot:
    parts:
      - {part: body, image: img_body, name: body}
      - {part: arm, image: img_arm, parent: body, x: 10, name: arm}
      - {part: hand, image: img_hand, parent: arm, x: 10, name: hand}
motions:
  turn:
    length: 10
    tracks:
      body: [{frame: 0, rotation: 0}, {frame: 10, rotation: 90}]
  squash:
    length: 1
    tracks:
      body: [{frame: 0, scaleX: 2, scaleY: 0.5}]
      arm: [{frame: 0, rotation: 30}]
  slide:
    length: 10
    tracks:
      body: [{frame: 0, x: 0}, {frame: 10, x: 10}]
      hand: [{frame: 0, image: img_claw}]
    events: {5: tick}
)";

// Keeps the loaded description and the baked clip by value, so both outlive the temporary folder
// and the bundle they came from.
struct RigRun {
  Description d;
  engine::ClipData clip;
};

// Bakes one segment of `length` frames with one rig layer using `use`.
RigRun bakeUse(const std::string& use, int length = 10) {
  TempDir dir;
  RigRun r;
  BuiltBundle b;
  Diag diag;
  // The use text is pasted in as a YAML flow mapping, so callers pass it with its braces and on
  // one line.
  std::string yaml = kRig + "clips:\n  mc_r:\n    segments:\n      - label: go\n        length: " +
                     std::to_string(length) + "\n        layers:\n          - use: " + use + "\n";
  // A gtest ASSERT can't be used in a function that returns a value, so a failed build is recorded
  // and the run goes on.
  EXPECT_TRUE(buildText(dir, yaml, &b, &diag, &r.d)) << diag.text();
  // operator[] adds an empty clip when mc_r is missing, so callers should check what they look up
  // in it.
  r.clip = b.data.clips["mc_r"];
  return r;
}

// Returns null when the frame shows no child of that name, which is also how a hidden part looks.
// A child without a name doesn't match, even for an empty string.
const engine::ChildPlacement* part(const engine::ClipData& c, int frame, const std::string& name) {
  for (auto& fc : c.frame(frame))
    if (fc.placement.name == std::optional<std::string>(name)) return &fc.placement;
  return nullptr;
}

TEST(Rig, ChildrenFollowTheirParentsRotation) {
  // Eleven frames are needed for frame 10 to exist. With looping on, the 10-frame motion would be
  // back at its start there, so loop is off to hold the 90 degrees.
  RigRun r = bakeUse("{rig: bot, motion: turn, loop: false}", 11);
  // At frame 10 the body has turned 90 degrees: the arm's joint swings from (10, 0) to (0, 10).
  const auto* arm = part(r.clip, 10, "arm");
  const auto* hand = part(r.clip, 10, "hand");
  ASSERT_TRUE(arm && hand);
  EXPECT_NEAR(arm->x, 0, 0.01f);
  EXPECT_NEAR(arm->y, 10, 0.01f);
  // A pure rotation shows up as two equal skews.
  EXPECT_NEAR(arm->skewX, 90, 0.01f);
  EXPECT_NEAR(arm->skewY, 90, 0.01f);
  EXPECT_NEAR(hand->x, 0, 0.01f);
  // The hand lies 10 + 10 along the turned chain, so (20, 0) swings to (0, 20).
  EXPECT_NEAR(hand->y, 20, 0.01f);
  // Halfway: 45 degrees.
  const auto* mid = part(r.clip, 5, "hand");
  EXPECT_NEAR(mid->x, 20 * std::cos(3.14159265 / 4), 0.02f);
  EXPECT_NEAR(mid->y, 20 * std::sin(3.14159265 / 4), 0.02f);
  // Every part is a direct child of the clip, drawn in rig order.
  ASSERT_EQ(r.clip.frame(10).size(), 3u);
  EXPECT_EQ(r.clip.frame(10)[0].placement.symbol, "img_body");
  EXPECT_EQ(r.clip.frame(10)[2].placement.symbol, "img_hand");
}

// The body scales by (2, 0.5) and the arm turns 30 degrees inside it. The arm's x axis ends up at
// about 8 degrees and its y axis is turned by about 67, which no single rotation can express.
TEST(Rig, NonUniformParentScaleUnderRotationBecomesSkew) {
  RigRun r = bakeUse("{rig: bot, motion: squash}", 1);
  const auto* hand = part(r.clip, 0, "hand");
  const auto* arm = part(r.clip, 0, "arm");
  ASSERT_TRUE(arm && hand);
  EXPECT_GT(std::fabs(arm->skewX - arm->skewY), 1.f) << "a squashed rotation needs two skews";
  // Points of the arm land where the parent's squash of the rotated arm puts them.
  double c = std::cos(3.14159265358979 / 6), s = std::sin(3.14159265358979 / 6);
  struct Probe {
    engine::Point local;
  } probes[] = {{{0, 0}}, {{1, 0}}, {{0, 1}}, {{3, -2}}};
  for (auto& p : probes) {
    engine::Point got = engineApply(*arm, p.local);
    // Order matters: turn the point by 30 degrees, add the joint offset of 10, and only then apply
    // the body's scale, which therefore stretches the offset too.
    double rx = c * p.local.x - s * p.local.y + 10, ry = s * p.local.x + c * p.local.y;
    EXPECT_NEAR(got.x, 2 * rx, 0.01);
    EXPECT_NEAR(got.y, 0.5 * ry, 0.01);
  }
  // The hand sits 10 along the rotated arm, squashed by the body.
  EXPECT_NEAR(hand->x, 2 * (10 + 10 * c), 0.01);
  EXPECT_NEAR(hand->y, 0.5 * (10 * s), 0.01);
}

// Splits each matrix into a placement and builds it again. The set includes negative determinants,
// where a split that assumes positive scales and a single rotation would lose the mirroring.
TEST(Rig, DecomposeRebuildsTheSameMatrix) {
  struct Case {
    engine::Matrix m;
  } cases[] = {
      {{1, 0, 0, 1, 3, 4}},           // plain move
      {{0, 1, -1, 0, 0, 0}},          // 90 degrees
      {{-1, 0, 0, 1, 0, 0}},          // mirrored
      {{2, 0.3f, -0.7f, 0.5f, 1, 2}},  // skewed and scaled
      {{-0.8f, -0.6f, -0.6f, 0.8f, 0, 0}},  // mirrored rotation
  };
  for (auto& c : cases) {
    Placed p = decompose(c.m);
    engine::Matrix back = placementMatrix(p);
    EXPECT_NEAR(back.a, c.m.a, 1e-5f);
    EXPECT_NEAR(back.b, c.m.b, 1e-5f);
    EXPECT_NEAR(back.c, c.m.c, 1e-5f);
    EXPECT_NEAR(back.d, c.m.d, 1e-5f);
    // The translation needs no arithmetic, so it is compared exactly, unlike the four rounded
    // terms above.
    EXPECT_EQ(back.tx, c.m.tx);
    EXPECT_EQ(back.ty, c.m.ty);
  }
  // A mirror can also be written as a 180-degree skew with positive scale. The form required here
  // is a negative scaleX with both skews at zero.
  Placed flip = decompose({-1, 0, 0, 1, 0, 0});
  EXPECT_EQ(flip.scaleX, -1);
  EXPECT_EQ(flip.skewX, 0);
  EXPECT_EQ(flip.skewY, 0);
}

TEST(Rig, UsePlacesFlipsAndReskins) {
  RigRun r = bakeUse("{rig: bot, at: [100, 50], scale: 2, flip: true, skin: {hand: img_claw}}", 1);
  const auto* arm = part(r.clip, 0, "arm");
  const auto* hand = part(r.clip, 0, "hand");
  ASSERT_TRUE(arm && hand);
  // The joint offset 10 is scaled to 20, flipped to -20 and moved by 100, giving 80. The hand at
  // 20 becomes 100 - 40 = 60 in the same way.
  EXPECT_NEAR(arm->x, 80, 0.01f) << "flipped: the arm points left";
  EXPECT_NEAR(arm->y, 50, 0.01f);
  // The flip goes into scaleX only and scaleY stays positive.
  EXPECT_EQ(arm->scaleX, -2);
  EXPECT_EQ(arm->scaleY, 2);
  // The skin is keyed by part name and replaces the picture without touching the hand's position.
  EXPECT_EQ(hand->symbol, "img_claw");
  EXPECT_NEAR(hand->x, 60, 0.01f);
}

// Slide moves the body one unit per motion frame, so its x reads directly as motion time: from
// plus frame times speed. Past length 10 that time wraps when looping, as 8 + 3 = 11 gives 1, and
// stops at 10 when not.
TEST(Rig, MotionTimeFollowsFromSpeedAndLoop) {
  struct Case {
    const char* use;
    int frame;
    float bodyX;
  } cases[] = {
      {"{rig: bot, motion: slide}", 3, 3},
      {"{rig: bot, motion: slide, speed: 2}", 3, 6},
      {"{rig: bot, motion: slide, speed: 2}", 7, 4},  // 14 wraps to 4
      {"{rig: bot, motion: slide, speed: 2, loop: false}", 7, 10},
      {"{rig: bot, motion: slide, from: 8}", 1, 9},
      {"{rig: bot, motion: slide, from: 8}", 3, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.use) + " at " + std::to_string(c.frame));
    // Twelve frames cover the latest one probed, frame 7.
    RigRun r = bakeUse(c.use, 12);
    ASSERT_NE(part(r.clip, c.frame, "body"), nullptr);
    EXPECT_NEAR(part(r.clip, c.frame, "body")->x, c.bodyX, 0.01f);
  }
}

TEST(Rig, MotionEventsAndPictureKeys) {
  RigRun once = bakeUse("{rig: bot, motion: slide}", 20);
  // An event at motion time 5 in a 10-frame loop falls on clip frames 5 and 15, and the size check
  // below rules out extras.
  EXPECT_EQ(once.clip.frameEvents.at(5), std::vector<std::string>{"tick"});
  EXPECT_EQ(once.clip.frameEvents.at(15), std::vector<std::string>{"tick"}) << "the motion loops";
  EXPECT_EQ(once.clip.frameEvents.size(), 2u);
  RigRun fast = bakeUse("{rig: bot, motion: slide, speed: 2, loop: false}", 20);
  // Frame 2 covers motion time 4..6, which holds the event; after the end it never repeats.
  EXPECT_EQ(fast.clip.frameEvents.size(), 1u);
  // At double speed no frame starts exactly on time 5, so an event has to be found by the span a
  // frame covers and not by equality.
  EXPECT_TRUE(fast.clip.frameEvents.count(2));
  // The image key at frame 0 replaces the part's own picture from the start, so img_hand is not
  // shown at all.
  EXPECT_EQ(part(once.clip, 0, "hand")->symbol, "img_claw");
  EXPECT_EQ(once.clip.findPool("img_hand"), nullptr) << "only shown pictures are pooled";
}

TEST(Rig, UseKeysMoveTheWholeRig) {
  RigRun r = bakeUse("{rig: bot, keys: [{frame: 0, y: 0}, {frame: 4, y: -40, rotation: 90}]}", 5);
  const auto* hand = part(r.clip, 4, "hand");
  ASSERT_NE(hand, nullptr);
  // Keys on the use act on the posed rig as a whole: the hand at (20, 0) turns to (0, 20), then
  // moves by -40 to y -20.
  EXPECT_NEAR(hand->x, 0, 0.01f);
  EXPECT_NEAR(hand->y, -20, 0.01f);
  // Frame 2 is halfway to -40. The body sits at the rig's origin, so the rotation doesn't shift
  // it.
  EXPECT_NEAR(part(r.clip, 2, "body")->y, -20, 0.01f);
}

}  // namespace
}  // namespace bundler
