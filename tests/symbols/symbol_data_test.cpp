/*
 * Checks how symbol data travels between the in-memory model, its JSON text and the zlib-packed
 * bytes. everyKind builds a model that goes out through the writer and back through the reader,
 * and hand-written JSON pins down the layout independently of the writer. The failure tests
 * separate files refused as a whole, which leave the result empty, from bad records, which are
 * dropped with a log line while the rest loads. Random damage, very deep nesting and a size limit
 * on unpacking cover hostile shapes of input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/symbols/symbol_reader.h"
#include "engine/symbols/symbol_writer.h"
#include "engine/symbols/zlib.h"

namespace engine {
namespace {

using json = nlohmann::json;

// Fields not passed here keep the defaults of ChildPlacement, so each test sets only what it is
// about.
ChildPlacement child(std::string symbol, SymbolKind kind, float x, float y) {
  ChildPlacement p;
  p.symbol = std::move(symbol);
  p.kind = kind;
  p.x = x;
  p.y = y;
  return p;
}

// instance picks one of the copies that the clip's pool holds for this symbol, counted from 0.
FrameChild pooled(std::string symbol, SymbolKind kind, int instance, float x, float y) {
  return {child(std::move(symbol), kind, x, y), instance};
}

// One symbol of every kind, and every optional field of a placement set somewhere.
SymbolData everyKind() {
  SymbolData d;
  d.images["img_a"] = {1.5f, -2};
  d.shapeImages["shape_a"] = {0.25f, 0};
  d.nineSlices["panel"] = {4, 5, 10.5f, 6};
  d.particles["sparkle"] = {"<emitter><rate value=\"5\"/></emitter>", "spark"};

  ChildPlacement glow = child("img_a", SymbolKind::Image, 10, 20);
  glow.name = "";  // empty, not absent
  glow.filters = {{"BlurFilter", 4, 8}, {"GlowFilter", 30, 25.5f}};
  glow.blend = "add";
  ChildPlacement slice = child("panel", SymbolKind::NineSlice, 0, 0);
  slice.width = 120;
  slice.height = 48.5f;
  slice.blend = "multiply";
  ChildPlacement text = child("title", SymbolKind::Text, 3, 4);
  text.width = 200;
  text.height = 30;
  // The text mixes a two-byte UTF-8 letter, quotes and a newline, so it survives only if the JSON
  // escaping is right.
  text.text = {"Comic", 0x336699, 20, TextAlign::Center, TextVAlign::Bottom, true, true,
               "H\xC3\xA9llo \"you\"\n"};
  text.filters = {{"DropShadowFilter", 2, 2}};
  text.blend = "screen";
  ChildPlacement shape = child("shape_a", SymbolKind::ShapeImage, -1, -1);
  shape.width = 5;
  shape.name = "blob";
  ChildPlacement skewed = child("inner", SymbolKind::Sprite, 7, 8);
  skewed.scaleX = 0.1f;
  skewed.scaleY = -2;
  skewed.skewX = 30;
  skewed.skewY = -15.5f;
  skewed.alpha = 0.5f;
  ChildPlacement comp = child("toggle", SymbolKind::Component, 1, 1);
  // Written without spaces because the reader returns properties as compact JSON text and the
  // models are compared as strings.
  comp.properties = R"({"label":"Go","on":true})";
  comp.blend = "below";
  ChildPlacement clip = child("walk", SymbolKind::Clip, 0, 0);
  clip.name = "walker";
  d.sprites["menu"] = {glow, slice, text, shape, skewed, comp, clip,
                       child("sparkle", SymbolKind::Particle, 50, 50),
                       child("blink", SymbolKind::ClipAlt, 0, 0)};
  // A sprite without children must come back as an empty entry and not vanish from the table.
  d.sprites["inner"] = {};
  d.buttons["play"] = {child("img_a", SymbolKind::Image, 0, 0), text};
  d.components["toggle"] = {child("img_a", SymbolKind::Image, 2, 2)};

  ClipData walk;
  // Two copies of img_a allow the instances 0 and 1 used in the frames below; title has one copy,
  // so only instance 0.
  walk.pool = {{"img_a", SymbolKind::Image, 2}, {"title", SymbolKind::Text, 1}};
  FrameChild moved = pooled("img_a", SymbolKind::Image, 1, 5, 6);
  moved.placement.alpha = 0.25f;
  moved.placement.name = "foot";
  moved.placement.filters = {{"GlowFilter", 10, 10}};
  FrameChild label = pooled("title", SymbolKind::Text, 0, 0, 0);
  // Overrides the text for this frame's placement only.
  label.placement.text.text = "frame text";
  walk.addFrame({pooled("img_a", SymbolKind::Image, 0, 0, 0)}, 3);
  walk.addFrame({pooled("img_a", SymbolKind::Image, 0, 1, 0), moved});
  walk.addFrame({label, moved});
  // An empty frame still takes up time; dropping it would end the clip one frame early.
  walk.addFrame({});
  walk.labels = {{"start", 0}, {"end", 3}};
  // Frame numbers are integer keys here but become string keys in JSON, as in "5" in the
  // hand-written text further down, so they pass through a conversion each way.
  walk.frameEvents = {{1, {"step"}}, {3, {"a", "b"}}};
  walk.loop = false;
  d.clips["walk"] = walk;

  ClipData blink;
  blink.pool = {{"img_a", SymbolKind::Image, 1}};
  blink.addFrame({pooled("img_a", SymbolKind::Image, 0, 0, 0)});
  // blink exists only in this second table, so finding it shows that findClip looks beyond clips.
  d.clipsAlt["blink"] = blink;
  return d;
}

TEST(SymbolData, RoundTripKeepsEveryKindAndField) {
  SymbolData d = everyKind();
  std::vector<uint8_t> bytes = writeSymbolData(d);
  SymbolData back;
  std::string err;
  LogCapture cap;
  ASSERT_TRUE(parseSymbolData(bytes.data(), bytes.size(), "Hero", &back, &err)) << err;
  EXPECT_TRUE(cap.lines().empty()) << cap.lines().front();
  // One comparison covers the whole model; the checks below single out details that an ==
  // comparison could be too lenient about.
  EXPECT_EQ(back, d);

  const auto& menu = back.sprites.at("menu");
  // Guards the indexing below: seven named placements plus two made in place.
  ASSERT_EQ(menu.size(), 9u);
  // An empty name and a missing one are different states, and both must survive the trip.
  EXPECT_EQ(menu[0].name, std::optional<std::string>(""));
  EXPECT_EQ(menu[2].name, std::nullopt);
  EXPECT_EQ(menu[4].skewX, 30);  // degrees in the model
  EXPECT_EQ(back.findClip("walk")->loop, false);
  // The address shows that findClip returns the stored clip itself, not a copy.
  EXPECT_EQ(back.findClip("blink"), &back.clipsAlt.at("blink"));
  EXPECT_EQ(back.findClip("nothing"), nullptr);
  EXPECT_FLOAT_EQ(degToRad(180), static_cast<float>(M_PI));

  // Deterministic, and stable through a second pass.
  EXPECT_EQ(writeSymbolData(d), bytes);
  EXPECT_EQ(writeSymbolData(back), bytes);
}

TEST(SymbolData, ClipFramesAreStoredOncePerRun) {
  ClipData clip;
  clip.pool = {{"img_a", SymbolKind::Image, 20}};
  // The two lists differ only in y, 0 against 1, so frames count as equal only when the placements
  // are compared in full.
  FrameList a, b;
  for (int i = 0; i < 20; ++i) {
    a.push_back(pooled("img_a", SymbolKind::Image, i, float(i), 0));
    b.push_back(pooled("img_a", SymbolKind::Image, i, float(i), 1));
  }
  // Adds 30 runs of 10 equal frames, alternating between a and b. The 300 calls must merge into 30
  // keyframes, because a frame equal to the one before extends its run.
  for (int run = 0; run < 30; ++run)
    for (int f = 0; f < 10; ++f) clip.addFrame(run % 2 ? b : a);
  ASSERT_EQ(clip.frameCount(), 300);
  EXPECT_EQ(clip.keyframes.size(), 30u);
  // Frame 299 is the last of run 29, an odd run, and therefore shows b.
  EXPECT_EQ(clip.frame(299), b);
  // Out-of-range frame numbers on either side give an empty list and no error.
  EXPECT_TRUE(clip.frame(300).empty());
  EXPECT_TRUE(clip.frame(-1).empty());

  SymbolData d;
  d.clips["c"] = clip;
  json frames = json::parse(writeSymbolJson(d))["mc"]["c"]["frames"];
  ASSERT_EQ(frames.size(), 60u);  // each run: one list and a repeat count
  // The number counts repeats after the first showing, so 9 stands for a run of 10 frames.
  EXPECT_EQ(frames[1], 9);

  SymbolData back;
  std::string err;
  ASSERT_TRUE(parseSymbolJson(writeSymbolJson(d), "B", &back, &err)) << err;
  EXPECT_EQ(back.clips.at("c"), clip);
  // The reader has to turn the repeat counts back into runs, not into 300 separate keyframes.
  EXPECT_EQ(back.clips.at("c").keyframes.size(), 30u);
}

// The file as the bundler writes it by hand: checks each position lands in the right field
// (a round trip alone would not notice the reader and writer agreeing on a wrong layout).
TEST(SymbolData, ReadsPositionsAndDefaults) {
  // Placements are lists read by position: symbol, kind, x, y, both scales, both skews, alpha and
  // name, followed by entries that depend on the kind. A text child has its vertical alignment at
  // the very end, after the blend mode, and a component has its properties before its filters.
  const char* text = R"({
    "spr": {"s": [
      ["a", "img"],
      ["b", "spr", 1, 2, 3, 4, 90, 45, 0.5, "nm", {"GlowFilter": {"blurX": 20, "blurY": 5}}, "erase"],
      ["t", "text", 0, 0, 1, 1, 0, 0, 1, null, 100, 40, "Sans", "#FF8000", 18, "right", false, true,
       "hi", {"BlurFilter": {"blurX": 3}}, "add", "center"],
      ["n", "s9", 0, 0, 2, 2, 0, 0, 1, "", 64, 32, null, "normal"],
      ["c", "comp", 0, 0, 1, 1, 0, 0, 1, null, {"k": 1}, null, "none"]
    ]},
    "mc": {"m": {"objCount": {"a": ["img", 2]}, "frames": [[["a", 1, 9, 8]], 4, [["a", 0.0]]],
                 "labels": [["late", 5], ["early", 0]], "frameEvents": {"5": "done"}}}
  })";
  SymbolData d;
  std::string err;
  LogCapture cap;
  ASSERT_TRUE(parseSymbolJson(text, "Hero", &d, &err)) << err;
  EXPECT_TRUE(cap.lines().empty()) << cap.lines().front();
  const auto& s = d.sprites.at("s");
  ASSERT_EQ(s.size(), 5u);

  // This record stops after the kind, so everything else must come from defaults: scale and alpha
  // are 1, not 0.
  EXPECT_EQ(s[0].scaleX, 1);
  EXPECT_EQ(s[0].alpha, 1);
  EXPECT_FALSE(s[0].name);
  EXPECT_TRUE(s[0].filters.empty());
  EXPECT_EQ(s[0].blend, "");

  const ChildPlacement& b = s[1];
  EXPECT_EQ(b.kind, SymbolKind::Sprite);
  // Seven different numbers, so two swapped positions cannot go unnoticed. The extra parentheses
  // keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((std::array{b.x, b.y, b.scaleX, b.scaleY, b.skewX, b.skewY, b.alpha}),
            (std::array{1.f, 2.f, 3.f, 4.f, 90.f, 45.f, 0.5f}));
  EXPECT_EQ(b.name, "nm");
  EXPECT_EQ(b.filters, (std::vector<FilterSpec>{{"GlowFilter", 20, 5}}));
  EXPECT_EQ(b.blend, "erase");

  const ChildPlacement& t = s[2];
  EXPECT_EQ(t.width, 100);
  EXPECT_EQ(t.height, 40);
  EXPECT_EQ(t.text, (TextFieldData{"Sans", 0xFF8000, 18, TextAlign::Right, TextVAlign::Center,
                                   false, true, "hi"}));
  // The filter gives only blurX, so the missing blurY reads as 0.
  EXPECT_EQ(t.filters, (std::vector<FilterSpec>{{"BlurFilter", 3, 0}}));
  EXPECT_EQ(t.blend, "add");

  EXPECT_EQ(s[3].width, 64);
  EXPECT_EQ(s[3].height, 32);
  EXPECT_EQ(s[3].blend, "normal");
  // The file has a space after the colon; the reader keeps the properties as compact text without
  // it.
  EXPECT_EQ(s[4].properties, R"({"k":1})");
  // An explicit "none" is kept as written and stays distinct from the empty string, which means
  // that no mode was given.
  EXPECT_EQ(s[4].blend, "none");

  const ClipData& m = d.clips.at("m");
  // One list, four repeats of it and a second list make 1 + 4 + 1 = 6 frames.
  ASSERT_EQ(m.frameCount(), 6);
  // Frame 4 is the last repeat of the first list; the second list starts at frame 5.
  EXPECT_EQ(m.frame(4), m.frame(0));
  ASSERT_EQ(m.frame(0).size(), 1u);
  EXPECT_EQ(m.frame(0)[0].instance, 1);
  EXPECT_EQ(m.frame(0)[0].placement.x, 9);
  EXPECT_EQ(m.frame(0)[0].placement.kind, SymbolKind::Image);
  // The file writes this instance as 0.0; a real number with a whole value is accepted as an
  // index.
  EXPECT_EQ(m.frame(5)[0].instance, 0);
  // The labels stand in the file with frame 5 before frame 0 and come back ordered by frame.
  EXPECT_EQ(m.labels, (std::vector<FrameLabel>{{"early", 0}, {"late", 5}}));
  // A single string is accepted in place of a list and becomes a list of one event.
  EXPECT_EQ(m.frameEvents.at(5), std::vector<std::string>{"done"});
  // The text says nothing about looping, so the default applies.
  EXPECT_TRUE(m.loop);
}

// Compresses any text without looking at it, so broken JSON gets past the zlib stage and reaches
// the JSON parser.
std::vector<uint8_t> packed(std::string_view text) {
  return deflateZlib(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(SymbolData, UnreadableFilesFailWithReason) {
  std::vector<uint8_t> good = packed(R"({"img": {"a": [0, 0]}})");
  std::vector<uint8_t> trailing = good;
  // One byte after a complete stream: everything before it unpacks properly, so only a check for
  // leftover input can object.
  trailing.push_back(0);
  // The first four rows stop at the zlib stage, the last three unpack and then fail as JSON.
  // reason is only a part of the expected message.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "no compressed data"},
      {"not zlib", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o'}, "not a valid zlib stream"},
      {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), "truncated"},
      {"stray bytes", trailing, "stray bytes"},
      {"not JSON", packed("{\"img\": {"), "not valid JSON"},
      {"array", packed("[1, 2]"), "not an object"},
      {"bad UTF-8", packed("{\"img\": {\"\xFF\": [0, 0]}}"), "not valid JSON"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    SymbolData d;
    // Old content that a failed parse must remove; d.empty() below checks this.
    d.images["stale"] = {};
    std::string err;
    EXPECT_FALSE(parseSymbolData(c.bytes.data(), c.bytes.size(), "Hero", &d, &err));
    EXPECT_NE(err.find("Hero.bytes: "), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_TRUE(d.empty());
  }
}

// Bad records (or bad parts of records) are dropped with a log line; the rest loads.
TEST(SymbolData, MalformedRecordsAreSkipped) {
  // Each row pairs damaged JSON with a check of what must remain and a piece of one expected log
  // line. Other lines may be logged as well.
  struct Case {
    const char* what;
    const char* json;
    std::function<void(const SymbolData&)> check;
    const char* log;
  } cases[] = {
      {"record of wrong type among good ones",
       R"({"img": {"a": [1, 2], "bad": "x", "c": []}, "s9": {"g": [1, 1, 2, 2]}})",
       [](const SymbolData& d) {
         // The images a and c remain. An empty list is a valid record that takes defaults, while
         // the string under "bad" is not a record at all.
         EXPECT_EQ(d.images.size(), 2u);
         EXPECT_EQ(d.images.at("a"), (Point{1, 2}));
         EXPECT_EQ(d.nineSlices.size(), 1u);
       },
       "Hero: img 'bad' skipped: record is not a list"},
      {"kind table not an object", R"({"spr": [1], "img": {"a": []}})",
       [](const SymbolData& d) { EXPECT_EQ(d.images.size(), 1u); }, "'spr' is not an object"},
      {"unknown top-level key", R"({"sound": {}, "text": {}, "img": {"a": []}})",
       [](const SymbolData& d) { EXPECT_EQ(d.images.size(), 1u); }, "unknown key 'sound'"},
      {"negative nine-slice grid", R"({"s9": {"g": [0, 0, -1, 2]}})",
       [](const SymbolData& d) { EXPECT_TRUE(d.nineSlices.empty()); }, "s9 'g' skipped"},
      {"particle without picture", R"({"particle": {"p": ["<e/>"]}})",
       [](const SymbolData& d) { EXPECT_TRUE(d.particles.empty()); }, "particle 'p' skipped"},
      {"bad children dropped, good kept",
       R"({"spr": {"s": [["a", "img"], ["b", "zzz"], ["c", "img", "1"], 7, ["d", "img", 0, 0, 1, 1, 0, 0, 1, 5]]}})",
       [](const SymbolData& d) {
         // Only the first of five children is usable. The others have an unknown kind, a string as
         // x, a number instead of a list, and a number as the name. Children are counted from 0,
         // so b is child 1.
         ASSERT_EQ(d.sprites.at("s").size(), 1u);
         EXPECT_EQ(d.sprites.at("s")[0].symbol, "a");
       },
       "Hero: spr 's' child 1 dropped: unknown kind 'zzz'"},
      {"unknown blend mode ignored",
       R"({"spr": {"s": [["a", "img", 0, 0, 1, 1, 0, 0, 1, null, null, "overlay"]]}})",
       [](const SymbolData& d) { EXPECT_EQ(d.sprites.at("s").at(0).blend, ""); },
       "unknown blend mode \"overlay\" ignored"},
      {"unusable text entries keep defaults",
       R"({"spr": {"s": [["t", "text", 0, 0, 1, 1, 0, 0, 1, null, 10, 10, 5, "#GG0000", -3, "justify"]]}})",
       [](const SymbolData& d) {
         // The four unusable entries fall back one by one, while the valid width of 10 in the same
         // record is kept.
         EXPECT_EQ(d.sprites.at("s").at(0).text, TextFieldData{});
         EXPECT_EQ(d.sprites.at("s").at(0).width, 10);
       },
       "colour \"#GG0000\" is not usable"},
      {"clip without frames", R"({"mc": {"m": {"objCount": {}}}, "bdc": {"m": {"frames": []}}})",
       [](const SymbolData& d) {
         EXPECT_TRUE(d.clips.empty());
         // Both tables hold a clip named m. The one in mc is dropped, so the search ends at the
         // one in bdc, whose empty frame list is allowed.
         EXPECT_EQ(d.findClip("m"), &d.clipsAlt.at("m"));
       },
       "mc 'm' skipped: \"frames\" is missing"},
      {"clip with a bad pool", R"({"mc": {"m": {"objCount": {"a": ["img", -1]}, "frames": []}}})",
       [](const SymbolData& d) { EXPECT_TRUE(d.clips.empty()); }, "pool entry 'a'"},
      {"clip with absurd repeat", R"({"mc": {"m": {"frames": [[], 1000000000]}}})",
       [](const SymbolData& d) { EXPECT_TRUE(d.clips.empty()); }, "more than 100000 frames"},
      {"bad frame entries dropped",
       R"({"mc": {"m": {"objCount": {"a": ["img", 1]},
           "frames": [[["a", 0], ["a", 0], ["a", 1], ["b", 0], ["a", 0.5]], 0, "x"],
           "labels": [["ok", 0], ["far", 3]], "frameEvents": {"0": "e", "zero": "f"}}}})",
       [](const SymbolData& d) {
         const ClipData& m = d.clips.at("m");
         // The repeat count 0 and the string "x" add nothing, which leaves one frame.
         ASSERT_EQ(m.frameCount(), 1);
         // Only the first entry survives: the second shows the same instance again, the third
         // exceeds the pool of one, b is not in the pool, and 0.5 is not a whole number.
         EXPECT_EQ(m.frame(0).size(), 1u);
         // The label "far" points at frame 3 of a clip with one frame and is dropped.
         EXPECT_EQ(m.labels, (std::vector<FrameLabel>{{"ok", 0}}));
         EXPECT_EQ(m.frameEvents.size(), 1u);
       },
       "already shown in this frame"},
      {"repeat before any frame", R"({"mc": {"m": {"frames": [3, []]}}})",
       [](const SymbolData& d) { EXPECT_EQ(d.clips.at("m").frameCount(), 1); },
       "repeats before any frame"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    SymbolData d;
    std::string err;
    LogCapture cap;
    std::vector<uint8_t> bytes = packed(c.json);
    // Bad records must not make the whole parse fail; this is the difference from the table in
    // UnreadableFilesFailWithReason.
    ASSERT_TRUE(parseSymbolData(bytes.data(), bytes.size(), "Hero", &d, &err)) << err;
    c.check(d);
    EXPECT_TRUE(cap.contains(c.log)) << (cap.lines().empty() ? "no log" : cap.lines().front());
  }
}

// Damaged files must never crash the reader: flipped characters, cuts and deep nesting.
TEST(SymbolData, SurvivesCorruptedText) {
  const std::string text = writeSymbolJson(everyKind());
  // Collects the many messages that the damaged inputs cause.
  LogCapture quiet;
  // A fixed start value gives the same 3000 damaged texts on each run, so a failure can be
  // repeated. The unsigned arithmetic wraps around by definition.
  uint32_t s = 7;
  for (int i = 0; i < 3000; ++i) {
    std::string bad = text;
    // Replaces one to four characters, depending on i: one for i = 0, four for i = 3, then one
    // again.
    for (int k = 0; k < 1 + i % 4; ++k) {
      s = s * 1103515245 + 12345;
      size_t at = (s >> 8) % bad.size();
      // Mostly characters with a meaning in JSON, so the damage tends to change the structure and
      // not just some text.
      const char pool[] = "[]{}\",:0-9.e\"nul";
      // The - 1 leaves out the terminating NUL of the array.
      bad[at] = pool[(s >> 4) % (sizeof pool - 1)];
    }
    // Every fifth text is also cut at a random place, possibly down to nothing.
    if (i % 5 == 0) bad.resize((s >> 3) % bad.size());
    SymbolData d;
    std::string err;
    // Some damage leaves valid JSON, so either outcome is accepted; a refusal must give a reason.
    if (!parseSymbolJson(bad, "Hero", &d, &err)) {
      EXPECT_FALSE(err.empty());
    }
  }
  // Nesting far deeper than any real file, where a child, a blend mode, editable properties
  // or a label are expected.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The same nesting wrapped in an object, because a component's properties are expected to be
  // one.
  const std::string deepObject = R"({"k":)" + std::string(50000, '[') + std::string(50000, ']') + "}";
  SymbolData d;
  std::string err;
  // The deep values sit in four places, and each costs only its own part: the child and the label
  // are dropped, the blend mode and the properties stay empty. Code that used one call per level
  // could run out of stack here.
  ASSERT_TRUE(parseSymbolJson(R"({"spr": {"s": [)" + deep + R"(, ["a", "img", 0, 0, 1, 1, 0, 0, 1, null, null, )" +
                                  deep + R"(], ["c", "comp", 0, 0, 1, 1, 0, 0, 1, null, )" + deepObject +
                                  R"(]]}, "mc": {"m": {"frames": [[]], "labels": [)" + deep + "]}}}",
                              "Hero", &d, &err))
      << err;
  ASSERT_EQ(d.sprites.at("s").size(), 2u);
  EXPECT_EQ(d.sprites.at("s")[0].blend, "");
  EXPECT_EQ(d.sprites.at("s")[1].properties, "");
  EXPECT_TRUE(d.clips.at("m").labels.empty());
}

TEST(Zlib, LargeRoundTripAndSizeLimit) {
  // 3 << 20 is 3,145,728 bytes.
  std::vector<uint8_t> data(3 << 20);
  uint32_t s = 1;
  for (size_t i = 0; i < data.size(); ++i) {
    s = s * 1103515245 + 12345;
    // In each block of 4096 bytes the first half is pseudo-random and hardly compresses, while the
    // second half counts upwards and compresses well, so the stream contains both sorts of data.
    data[i] = (i % 4096 < 2048) ? uint8_t(s >> 24) : uint8_t(i);
  }
  std::vector<uint8_t> z = deflateZlib(data.data(), data.size(), 1);
  std::vector<uint8_t> back;
  std::string err;
  ASSERT_TRUE(inflateZlib(z.data(), z.size(), &back, &err)) << err;
  EXPECT_EQ(back, data);

  // The limit is inclusive: one byte less than the data fails here, and exactly its size succeeds
  // in the last line.
  EXPECT_FALSE(inflateZlib(z.data(), z.size(), &back, &err, data.size() - 1));
  EXPECT_NE(err.find("larger than"), std::string::npos) << err;
  // back still held the full data from the first call, so a failed call must clear its output.
  EXPECT_TRUE(back.empty());
  ASSERT_TRUE(inflateZlib(z.data(), z.size(), &back, &err, data.size())) << err;
}

}  // namespace
}  // namespace engine
