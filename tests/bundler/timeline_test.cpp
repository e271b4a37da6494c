// Baking clip layers: easing between keys, holds, picture swaps, pools, labels and events.
#include <gtest/gtest.h>

#include "fixture.h"

namespace bundler {
namespace {

using namespace bundler::test;

// The two pictures differ only in fill, so swapping them changes the symbol and not the geometry.
const std::string kImages =
    "bundle: T\n"
    "images:\n"
    "  img_a: {source: '" + rectSvg(10, 10, 0, 0, 10, 10) + "'}\n"
    "  img_b: {source: '" + rectSvg(10, 10, 0, 0, 10, 10, "#5A3A22") + "'}\n";

// Bakes YAML that must name its clip mc_t. If the build fails or the clip is missing, the result
// is an empty ClipData, so the tests that look up children in it depend on a successful build.
engine::ClipData bakeOne(const std::string& clipYaml) {
  TempDir dir;
  BuiltBundle b;
  Diag diag;
  EXPECT_TRUE(buildText(dir, kImages + clipYaml, &b, &diag)) << diag.text();
  auto it = b.data.clips.find("mc_t");
  return it == b.data.clips.end() ? engine::ClipData() : it->second;
}

// Gives the whole frame child and not just its placement, because the pool tests need its instance
// number. Null means that the layer isn't shown in that frame; an empty name matches only children
// explicitly named "".
const engine::FrameChild* find(const engine::ClipData& c, int frame, const std::string& name) {
  for (auto& fc : c.frame(frame))
    if (fc.placement.name == std::optional<std::string>(name)) return &fc;
  return nullptr;
}

TEST(Timeline, EasingsShapeTheWayToTheNextKey) {
  struct Case {
    const char* ease;
    float at5, at9;
  } cases[] = {
      {"linear", 50, 90},     {"easeIn", 12.5f, 72.9f},  {"easeOut", 87.5f, 99.9f},
      {"easeInOut", 50, 99.6f}, {"hold", 0, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.ease);
    // The raw string stops right after "ease: ", so the name and the closing brace added at its
    // end complete the last key.
    engine::ClipData clip = bakeOne(std::string(R"(
clips:
  mc_t:
    segments:
      - label: go
        length: 12
        layers:
          - symbol: img_a
            name: a
            keys:
              - {frame: 0, x: 0}
              - {frame: 10, x: 100, ease: )") + c.ease + "}\n");
    ASSERT_EQ(clip.frameCount(), 12);
    EXPECT_NEAR(find(clip, 5, "a")->placement.x, c.at5, 0.01f);
    EXPECT_NEAR(find(clip, 9, "a")->placement.x, c.at9, 0.01f);
    EXPECT_EQ(find(clip, 10, "a")->placement.x, 100);  // every easing arrives
    EXPECT_EQ(find(clip, 11, "a")->placement.x, 100);  // and holds after the last key
  }
}

TEST(Timeline, LayerValuesChannelsAndDefaults) {
  engine::ClipData clip = bakeOne(R"(
clips:
  mc_t:
    segments:
      - label: go
        length: 10
        layers:
          - symbol: img_a
            name: a
            x: 10
            y: 7
            rotation: 30
            ease: easeIn
            keys:
              - {frame: 4, alpha: 0.5}
              - {frame: 6, x: 20, scale: 2}
              - {frame: 8, visible: false}
)");
  const auto* f0 = find(clip, 0, "a");
  ASSERT_NE(f0, nullptr);
  // Values on the layer are keys at frame 0; each property tweens on its own.
  EXPECT_EQ(f0->placement.x, 10);
  EXPECT_EQ(f0->placement.y, 7);
  // Rotation feeds both skews of a layer, just as it does for a sprite's child.
  EXPECT_EQ(f0->placement.skewX, 30);
  EXPECT_EQ(f0->placement.skewY, 30);
  EXPECT_EQ(f0->placement.alpha, 0.5f) << "before its first key a number holds that key's value";
  // Scale has its only key at frame 6, so like alpha it already holds that value at frame 0 and
  // there is nothing to tween.
  EXPECT_EQ(f0->placement.scaleX, 2);
  const auto* f3 = find(clip, 3, "a");
  // x runs from 10 at frame 0 to 20 at frame 6, passing over the alpha key at 4. Frame 3 is
  // halfway, and easeIn turns 0.5 into 0.125, which gives 11.25.
  EXPECT_NEAR(f3->placement.x, 10 + 10 * 0.125f, 0.01f) << "layer ease applies to its keys";
  EXPECT_EQ(find(clip, 7, "a")->placement.x, 20);
  EXPECT_EQ(find(clip, 8, "a"), nullptr) << "hidden from frame 8";
  // A hidden layer leaves no child behind, so with this single layer the frame is empty.
  EXPECT_TRUE(clip.frame(9).empty());
}

TEST(Timeline, PictureSwapsMovePoolInstances) {
  engine::ClipData clip = bakeOne(R"(
clips:
  mc_t:
    segments:
      - label: go
        length: 6
        layers:
          - symbol: img_a
            name: swapper
            keys:
              - {frame: 2, image: img_b}
              - {frame: 4, image: img_a}
          - {symbol: img_b, name: steady}
)");
  // Dereferences the lookup unchecked, so it suits only frames where the swapper is visible.
  auto shown = [&](int f) { return find(clip, f, "swapper")->placement.symbol; };
  EXPECT_EQ(shown(0), "img_a");
  EXPECT_EQ(shown(1), "img_a");
  EXPECT_EQ(shown(2), "img_b");
  EXPECT_EQ(shown(3), "img_b");
  EXPECT_EQ(shown(4), "img_a");
  // While swapped, two img_b show at once: the pool needs two, and they never share one.
  EXPECT_EQ(clip.findPool("img_b")->count, 2);
  // The swapper returns to img_a at frame 4 and can take the same instance again, so one is
  // enough.
  EXPECT_EQ(clip.findPool("img_a")->count, 1);
  EXPECT_EQ(find(clip, 0, "steady")->instance, find(clip, 2, "steady")->instance)
      << "a steady layer keeps its instance";
  // Sharing one instance would ask a single object to be in two places in the same frame.
  EXPECT_NE(find(clip, 2, "swapper")->instance, find(clip, 2, "steady")->instance);
}

TEST(Timeline, PoolsHoldTheMostShownAtOnce) {
  // a: frames 0-9, b: 5-14, c: 12-19, all the same picture: at most two at once.
  engine::ClipData clip = bakeOne(R"(
clips:
  mc_t:
    segments:
      - label: go
        length: 20
        layers:
          - {symbol: img_a, name: a, keys: [{frame: 10, visible: false}]}
          - {symbol: img_a, name: b, visible: false, keys: [{frame: 5, visible: true}, {frame: 15, visible: false}]}
          - {symbol: img_a, name: c, visible: false, keys: [{frame: 12, visible: true}]}
)");
  // Pools are kept per symbol and not per layer, so three layers of one picture still share a
  // single pool.
  ASSERT_EQ(clip.pool.size(), 1u);
  EXPECT_EQ(clip.pool[0].count, 2);
  // At frame 5 layer a still holds instance 0, so b gets 1.
  EXPECT_EQ(find(clip, 5, "b")->instance, 1);
  EXPECT_EQ(find(clip, 12, "b")->instance, 1) << "b keeps its instance after a leaves";
  // Layer a left at frame 10 and freed instance 0, which c picks up at frame 12 while b keeps 1.
  EXPECT_EQ(find(clip, 12, "c")->instance, 0) << "c takes the lowest free one";
  // Identical frames are stored once.
  EXPECT_EQ(clip.keyframes.size(), 5u);  // a | a+b | b | b+c | c
}

TEST(Timeline, SegmentsGiveLabelsEventsAndTheirOwnLayers) {
  engine::ClipData clip = bakeOne(R"(
clips:
  mc_t:
    loop: false
    segments:
      - label: one
        length: 3
        events: {0: start, 2: [a, b]}
        layers: [{symbol: img_a, name: x}]
      - label: two
        length: 4
        events: {1: mid}
        layers: [{symbol: img_b, name: y, keys: [{frame: 0, x: 0}, {frame: 3, x: 30}]}]
)");
  EXPECT_FALSE(clip.loop);
  EXPECT_EQ(clip.frameCount(), 7);
  // Segments are laid end to end: "one" fills frames 0 to 2, so "two" starts at 3 and the clip has
  // 3 + 4 = 7 frames.
  EXPECT_EQ(clip.labels, (std::vector<engine::FrameLabel>{{"one", 0}, {"two", 3}}));
  EXPECT_EQ(clip.frameEvents.at(0), std::vector<std::string>{"start"});
  // Several events on one frame keep the order in which they were written.
  EXPECT_EQ(clip.frameEvents.at(2), (std::vector<std::string>{"a", "b"}));
  // Event frames are relative to their segment as well: frame 1 of the second segment is clip
  // frame 3 + 1 = 4.
  EXPECT_EQ(clip.frameEvents.at(4), std::vector<std::string>{"mid"});
  EXPECT_NE(find(clip, 2, "x"), nullptr);
  // A layer ends with its segment, even without a key that hides it.
  EXPECT_EQ(find(clip, 3, "x"), nullptr);
  // Keys count from the segment start.
  EXPECT_EQ(find(clip, 4, "y")->placement.x, 10);
}

TEST(Timeline, TextLayersKeepStyleAndSwitchText) {
  engine::ClipData clip = bakeOne(R"(
clips:
  mc_t:
    segments:
      - label: go
        length: 3
        layers:
          - {kind: text, name: title, text: Ready, size: 20, color: "#FF8800", width: 100}
          - kind: text
            name: ""
            keys: [{frame: 0, text: "3"}, {frame: 1, text: "2"}, {frame: 2, text: "1", width: 50}]
)");
  const auto* t = find(clip, 0, "title");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->placement.kind, engine::SymbolKind::Text);
  EXPECT_EQ(t->placement.text.text, "Ready");
  // The colour string becomes a plain 0xRRGGBB number with no alpha bits.
  EXPECT_EQ(t->placement.text.color, 0xFF8800u);
  EXPECT_EQ(t->placement.width, 100.f);
  // The lookup uses "", which finds the second layer only because its empty name was stored and
  // not dropped.
  const auto* count = find(clip, 1, "");
  ASSERT_NE(count, nullptr) << "an empty instance name stays an empty name";
  // Text is switched at its key and not blended, so frame 1 shows exactly that key's string.
  EXPECT_EQ(count->placement.text.text, "2");
  EXPECT_EQ(find(clip, 2, "")->placement.width, 50.f);
  // A text layer's pool goes by its name, here "title". The layer with the empty name falls back
  // to "text".
  EXPECT_EQ(clip.findPool("title")->kind, engine::SymbolKind::Text);
  // The three strings show one after another in the same field, so changing text needs no further
  // instance.
  EXPECT_EQ(clip.findPool("text")->count, 1);
}

}  // namespace
}  // namespace bundler
