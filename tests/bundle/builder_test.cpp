/*
 * Checks how a Bundle turns symbol data into display nodes. Most tests fill a SymbolData, hand it
 * to makeBundle, create a node by name and compare its class, children and properties with the
 * data. The rest covers what cannot be built: unknown names, records without a picture, symbols
 * that contain themselves and broken atlas pages, which must give null or leave a part out and log
 * a line. A LogCapture has to exist before the call whose lines it checks.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "fixture.h"

namespace engine {
namespace {

using test::makeBundle;
using test::named;
using test::place;

// Radians per degree: the placement data gives skews in degrees, the nodes hold radians.
constexpr float kRad = 0.017453292519943295f;

// The common data set, with at least one record for each kind that createByKind is asked to build.
// The picture loose_pic is left out on purpose: it has to be found without a record.
SymbolData oneOfEach() {
  SymbolData d;
  d.images["img_a"] = {3, 4};
  d.images["img_trim"] = {};
  d.shapeImages["shape_a"] = {1, 2};
  d.nineSlices["panel"] = {10, 10, 10, 10};
  d.sprites["spr_a"] = {place("img_a", SymbolKind::Image)};
  d.components["comp_a"] = {place("img_a", SymbolKind::Image)};
  d.buttons["btn_a"] = {place("img_a", SymbolKind::Image), place("panel", SymbolKind::NineSlice)};
  d.particles["sparks"] = {"<emitter/>", "img_a"};
  ClipData c;
  c.pool = {{"img_a", SymbolKind::Image, 1}};
  c.addFrame({test::pooled("img_a", SymbolKind::Image, 0)});
  d.clips["mc_a"] = c;
  // Stored only among the alternative clips, so finding it under the kind "mc" proves that the
  // lookup goes on to that second table.
  d.clipsAlt["bdc_only"] = c;
  return d;
}

TEST(BundleBuild, EveryKindBuildsItsClass) {
  auto b = makeBundle(oneOfEach());
  struct Case {
    const char* key;
    const char* name;
    std::function<bool(DisplayObject*)> isRight;
  };
  // Makes a class check from a typed null pointer. Only the pointer's type is used, so nothing is
  // dereferenced. A dynamic_cast also accepts subclasses, so a row asks for at least that class.
  auto is = [](auto* tag) {
    using T = std::remove_pointer_t<decltype(tag)>;
    return [](DisplayObject* n) { return dynamic_cast<T*>(n) != nullptr; };
  };
  // Some rows cross the tables: "spr" also finds a component, "mc" also finds an alternative clip,
  // and "particle" gives a node even for a name without a record.
  const Case cases[] = {
      {"img", "img_a", is((Image*)nullptr)},
      {"img", "loose_pic", is((Image*)nullptr)},
      {"shapeImg", "shape_a", is((Image*)nullptr)},
      {"s9", "panel", is((NineSlice*)nullptr)},
      {"spr", "spr_a", is((Sprite*)nullptr)},
      {"spr", "comp_a", is((Sprite*)nullptr)},
      {"comp", "comp_a", is((Sprite*)nullptr)},
      {"btn", "btn_a", is((Button*)nullptr)},
      {"mc", "mc_a", is((Clip*)nullptr)},
      {"mc", "bdc_only", is((Clip*)nullptr)},
      {"bdc", "bdc_only", is((Clip*)nullptr)},
      {"particle", "sparks", is((Sprite*)nullptr)},
      {"particle", "not_in_data", is((Sprite*)nullptr)},
  };
  for (const auto& c : cases) {
    NodePtr n = b->createByKind(c.key, c.name);
    ASSERT_TRUE(n) << c.key << " " << c.name;
    EXPECT_TRUE(c.isRight(n.get())) << c.key << " " << c.name;
  }
  EXPECT_TRUE(b->createClip("bdc_only"));
  EXPECT_TRUE(b->createSprite("comp_a"));
  EXPECT_TRUE(b->createButton("btn_a"));
  EXPECT_TRUE(b->createNineSlice("panel"));
  EXPECT_TRUE(b->hasClip("bdc_only") && b->hasSprite("comp_a") && b->hasImage("loose_pic") &&
              b->hasButton("btn_a") && b->hasNineSlice("panel"));
  // Being known under one kind must not make a name known under another.
  EXPECT_FALSE(b->hasClip("spr_a") || b->hasSprite("mc_a") || b->hasImage("nothing"));
}

TEST(BundleBuild, UnknownNamesAndKindsGiveNullAndALogLine) {
  auto b = makeBundle(oneOfEach());
  // The rows mix names that do not exist, names that exist under another kind, and kinds that
  // cannot be built on their own, such as "text". In each case the log line has to mention the
  // name asked for.
  const std::pair<const char*, const char*> cases[] = {
      {"img", "nothing"}, {"spr", "nothing"}, {"mc", "nothing"}, {"btn", "spr_a"},
      {"s9", "img_a"},    {"text", "title"},  {"bogus", "img_a"}, {"shapeImg", "nothing"},
  };
  for (auto [key, name] : cases) {
    LogCapture cap;
    EXPECT_FALSE(b->createByKind(key, name)) << key << " " << name;
    EXPECT_TRUE(cap.contains(name)) << key << " " << name;
  }
  LogCapture cap;
  EXPECT_FALSE(b->createClip("spr_a"));
  EXPECT_FALSE(b->createImage("nothing"));
}

TEST(BundleBuild, ImagesTakePivotAndFullFrameOfTrimmedRegions) {
  auto b = makeBundle(oneOfEach());
  auto a = b->createImage("img_a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->pivotX(), 3);
  EXPECT_EQ(a->pivotY(), 4);
  auto t = b->createImage("img_trim");
  ASSERT_TRUE(t);
  // Layout uses the full frame of 14 x 16, though the atlas holds only the trimmed 8 x 9 part.
  // That part is drawn at (2, 3), which leaves 4 empty on the right (14 - 2 - 8) and 4 below (16 -
  // 3 - 9).
  EXPECT_EQ(t->localBounds(), (Rect{0, 0, 14, 16}));
  EXPECT_EQ(t->region().drawRect(), (Rect{2, 3, 8, 9}));
  // A loose picture without an "img" record: the whole picture, pivot 0.
  auto l = b->createImage("loose_pic");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->localBounds(), (Rect{0, 0, 4, 6}));
  EXPECT_EQ(l->pivotX(), 0);

  TextureRegion r;
  ASSERT_TRUE(b->region("img_trim", &r));
  // This is the place in the atlas page, not the place inside the frame that drawRect gives.
  EXPECT_EQ(r.region, (Rect{10, 0, 8, 9}));
  EXPECT_FALSE(b->region("nothing", &r));
  EXPECT_EQ(b->textures().size(), 2u);
}

TEST(BundleBuild, ChildPlacementsSetNameTransformAndStyle) {
  SymbolData d = oneOfEach();
  // An empty name is still a name: childByName("") must find this child and not the nameless one
  // after it.
  ChildPlacement img = named(place("img_a", SymbolKind::Image, 5, 6), "");
  img.scaleX = 2;
  img.scaleY = -0.5f;
  img.skewX = 30;
  img.skewY = -90;
  img.alpha = 0.25f;
  // A blur is a tenth of the data value, and each axis takes its own largest over all filters: x
  // from 0.4 and 2, y from 4 and 1.
  img.filters = {{"BlurFilter", 4, 40}, {"GlowFilter", 20, 10}};
  img.blend = "add";
  ChildPlacement bare = place("img_a", SymbolKind::Image);  // no name, no style
  ChildPlacement odd = named(place("img_a", SymbolKind::Image), "odd");
  odd.blend = "overlay";  // not a mode we know: left at auto
  ChildPlacement slice = named(place("panel", SymbolKind::NineSlice, 1, 2), "slice");
  slice.width = 80;
  slice.height = 20;
  slice.scaleX = 3;  // nine-slices take their size from the box, never the scale
  slice.blend = "multiply";
  // No box is given, so the size has to come from the picture, which is 30 wide.
  ChildPlacement sliceDefault = named(place("panel", SymbolKind::NineSlice), "sliceDefault");
  ChildPlacement shape = named(place("shape_a", SymbolKind::ShapeImage), "shape");
  shape.width = 40;
  shape.height = 15;
  // Must have no effect, since a shape with a box is stretched to that box: 40 x 15 is expected
  // below, not seven times the width.
  shape.scaleX = 7;
  ChildPlacement sub = named(place("spr_a", SymbolKind::Sprite, -3, 0), "sub");
  sub.skewY = 45;
  d.sprites["holder"] = {img, bare, odd, slice, sliceDefault, shape, sub};

  auto b = makeBundle(d);
  LogCapture cap;
  auto s = b->createSprite("holder");
  ASSERT_TRUE(s);
  // Stops the test here if a child is missing, because the checks below go by index.
  ASSERT_EQ(s->numChildren(), 7);
  EXPECT_TRUE(cap.contains("overlay"));

  auto* i = s->childAt(0);
  ASSERT_TRUE(i->name().has_value());
  EXPECT_EQ(*i->name(), "");
  EXPECT_FALSE(s->childAt(1)->name().has_value());
  EXPECT_EQ(s->childByName(""), i);
  EXPECT_EQ(i->x(), 5);
  EXPECT_EQ(i->y(), 6);
  EXPECT_EQ(i->scaleX(), 2);
  EXPECT_EQ(i->scaleY(), -0.5f);
  EXPECT_FLOAT_EQ(i->skewX(), 30 * kRad);
  EXPECT_FLOAT_EQ(i->skewY(), -90 * kRad);
  EXPECT_FLOAT_EQ(i->alpha(), 0.25f);
  EXPECT_EQ(i->pivotX(), 3);  // the image's own pivot survives the placement
  ASSERT_TRUE(i->filter());
  EXPECT_FLOAT_EQ(i->filter()->blurX, 2);  // largest of 0.4 and 2
  EXPECT_FLOAT_EQ(i->filter()->blurY, 4);  // largest of 4 and 1
  EXPECT_EQ(i->blendMode(), BlendMode::Add);

  EXPECT_FALSE(s->childAt(1)->filter());
  EXPECT_EQ(s->childAt(1)->blendMode(), BlendMode::Auto);
  EXPECT_EQ(s->childByName("odd")->blendMode(), BlendMode::Auto);

  auto* ns = s->childByName<NineSlice>("slice");
  ASSERT_TRUE(ns);
  EXPECT_EQ(ns->sliceWidth(), 80);
  EXPECT_EQ(ns->sliceHeight(), 20);
  EXPECT_EQ(ns->scaleX(), 1);
  EXPECT_EQ(ns->blendMode(), BlendMode::Multiply);
  auto* nd = s->childByName<NineSlice>("sliceDefault");
  ASSERT_TRUE(nd);
  EXPECT_EQ(nd->sliceWidth(), 30);  // the picture's own size

  auto* sh = s->childByName<Image>("shape");
  ASSERT_TRUE(sh);
  EXPECT_FLOAT_EQ(sh->width(), 40);
  EXPECT_FLOAT_EQ(sh->height(), 15);
  // The pivot comes from the shape's own record, as it does for plain images.
  EXPECT_EQ(sh->pivotX(), 1);

  auto* sp = s->childByName<Sprite>("sub");
  ASSERT_TRUE(sp);
  EXPECT_EQ(sp->numChildren(), 1);
  EXPECT_FLOAT_EQ(sp->skewY(), 45 * kRad);
}

TEST(BundleBuild, TextFieldsTakeBoxFormatAndTextButNoFilter) {
  SymbolData d;
  ChildPlacement t = named(place("title", SymbolKind::Text, 4, 5), "title");
  t.width = 200;
  t.height = 30;
  // Every value differs from the default of its field, so one that is not carried over shows up.
  // The plain field below covers the defaults.
  t.text = {"Comic", 0x336699, 20, TextAlign::Right, TextVAlign::Bottom, true, true, "Hello"};
  // Text drops its filters but keeps its blend mode, so both are set to tell the two apart.
  t.filters = {{"DropShadowFilter", 20, 20}};
  t.blend = "screen";
  ChildPlacement plain = named(place("plain", SymbolKind::Text), "plain");
  d.sprites["panel"] = {t, plain};
  auto b = makeBundle(d);
  auto s = b->createSprite("panel");
  ASSERT_TRUE(s);
  auto* f = s->childByName<TextField>("title");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->x(), 4);
  EXPECT_EQ(f->boxWidth(), 200);
  EXPECT_EQ(f->boxHeight(), 30);
  EXPECT_EQ(f->text(), "Hello");
  EXPECT_EQ(f->format().font, "Comic");
  EXPECT_EQ(f->format().color, 0x336699u);
  EXPECT_EQ(f->format().size, 20);
  EXPECT_EQ(f->format().hAlign, HAlign::Right);
  EXPECT_EQ(f->format().vAlign, VAlign::Bottom);
  EXPECT_TRUE(f->format().italic);
  EXPECT_TRUE(f->format().bold);
  EXPECT_FALSE(f->filter());
  EXPECT_EQ(f->blendMode(), BlendMode::Screen);

  // Defaults of the data: left, top, no fixed box, the default font.
  auto* p = s->childByName<TextField>("plain");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->format().hAlign, HAlign::Left);
  EXPECT_EQ(p->format().vAlign, VAlign::Top);
  EXPECT_EQ(p->format().font, "");
  EXPECT_EQ(p->boxWidth(), 0);
}

TEST(BundleBuild, MissingPicturesAreSkippedByTheirParent) {
  SymbolData d = oneOfEach();
  d.images["ghost"] = {};  // record without a picture
  // Five placements, two of them without a picture. The parent leaves those two out and goes on,
  // so three children remain and b, placed last, is still built.
  d.sprites["holder"] = {named(place("img_a", SymbolKind::Image), "a"),
                         named(place("ghost", SymbolKind::Image), "ghost"),
                         named(place("ghost_s9", SymbolKind::NineSlice), "g2"),
                         named(place("sparks", SymbolKind::Particle, 9, 9), "fx"),
                         named(place("img_a", SymbolKind::Image), "b")};
  d.nineSlices["ghost_s9"] = {1, 1, 1, 1};
  auto b = makeBundle(d);
  LogCapture cap;
  EXPECT_FALSE(b->createImage("ghost"));
  EXPECT_TRUE(cap.contains("ghost"));
  auto s = b->createSprite("holder");
  ASSERT_TRUE(s);
  ASSERT_EQ(s->numChildren(), 3);
  EXPECT_TRUE(s->childByName("a") && s->childByName("b"));
  ASSERT_TRUE(s->childByName("fx"));
  // The particle counts as built and takes its placement like any other child.
  EXPECT_EQ(s->childByName("fx")->x(), 9);
  EXPECT_TRUE(cap.contains("ghost_s9"));
}

TEST(BundleBuild, ButtonsHoldTheirPlacementsInTheFace) {
  auto b = makeBundle(oneOfEach());
  auto btn = b->createButton("btn_a");
  ASSERT_TRUE(btn);
  EXPECT_EQ(btn->face().numChildren(), 2);
  // The face keeps the order of the data, so the panel listed second is child 1.
  EXPECT_TRUE(dynamic_cast<NineSlice*>(btn->face().childAt(1)));
}

TEST(BundleBuild, SymbolsThatContainThemselvesStop) {
  SymbolData d = oneOfEach();
  // The two sprites contain each other, which without a stop would recurse until the stack runs
  // out. The chain is cut where loop_a comes up again, so the inner loop_b exists but is empty.
  d.sprites["loop_a"] = {place("img_a", SymbolKind::Image), place("loop_b", SymbolKind::Sprite)};
  d.sprites["loop_b"] = {place("loop_a", SymbolKind::Sprite)};
  ClipData c;
  // The clip names itself in its own pool, while its one frame shows just img_a. One child is
  // therefore right.
  c.pool = {{"mc_self", SymbolKind::Clip, 1}, {"img_a", SymbolKind::Image, 1}};
  c.addFrame({test::pooled("img_a", SymbolKind::Image, 0)});
  d.clips["mc_self"] = c;
  auto b = makeBundle(d);
  LogCapture cap;
  auto s = b->createSprite("loop_a");
  ASSERT_TRUE(s);
  ASSERT_EQ(s->numChildren(), 2);
  EXPECT_EQ(static_cast<Sprite*>(s->childAt(1))->numChildren(), 0);
  EXPECT_TRUE(cap.contains("contains itself"));
  auto clip = b->createClip("mc_self");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->numChildren(), 1);
}

TEST(BundleBuild, BrokenPagesAndRegionsAreLeftOutWithALogLine) {
  Atlas a = test::testAtlas();
  // The region would reach 60 + 10 = 70 on a page of 64 x 64, so it is dropped.
  a.regions.push_back({"too_far", {60, 60, 10, 10}, 0, 0, 10, 10, false});
  Atlas second;
  second.imagePath = "Second.png";
  // The same name on a second page, 2 wide instead of 10, so the width found below tells which
  // page won.
  second.regions.push_back({"img_a", {0, 0, 2, 2}, 0, 0, 2, 2, false});
  Atlas noPicture;
  noPicture.imagePath = "Gone.png";
  noPicture.regions.push_back({"lost", {0, 0, 2, 2}, 0, 0, 2, 2, false});
  LogCapture cap;
  // Several faults go into one call: a page without a texture, a loose picture that is null and a
  // frame rate of -1. The bundle must still be made, with the rate set to 60 and the two real
  // textures kept.
  auto b = Bundle::create("Broken", {}, {{Texture::blank(64, 64), a}, {Texture::blank(8, 8), second},
                                         {nullptr, noPicture}},
                          {{"nothing", nullptr}}, -1);
  TextureRegion r;
  EXPECT_FALSE(b->region("too_far", &r));
  EXPECT_FALSE(b->region("lost", &r));
  ASSERT_TRUE(b->region("img_a", &r));
  EXPECT_EQ(r.region.width, 10);  // the first page wins
  EXPECT_EQ(b->fps(), 60);
  EXPECT_EQ(b->textures().size(), 2u);
  // Each fault needs its own log line; img_a stands for the repeated name.
  for (const char* what : {"too_far", "Gone.png", "img_a", "nothing", "frame rate"})
    EXPECT_TRUE(cap.contains(what)) << what;
}

}  // namespace
}  // namespace engine
