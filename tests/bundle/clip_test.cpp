/*
 * Builds small symbol records, turns them into bundles and checks how the resulting clips play. A
 * test fills a SymbolData in code, or parses one from JSON, and asks the bundle made from it for a
 * clip by symbol name. The record's pool says how many instances of a symbol the clip owns, and
 * its frames pick instances by symbol and index. The tests move the clip with gotoAndStop,
 * gotoAndPlay or step, then look at children, names and events. Instances that a frame leaves out
 * stay in the clip as hidden children, so the child count does not tell what is on screen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/symbols/symbol_reader.h"
#include "engine/symbols/symbol_timeline.h"
#include "fixture.h"

namespace engine {
namespace {

using test::makeBundle;
using test::named;
using test::pooled;

// Changes its own copy of the entry, so one entry can be reused under several names; nullopt
// clears the name.
FrameChild withName(FrameChild c, std::optional<std::string> name) {
  c.placement.name = std::move(name);
  return c;
}

// Filters on the timeline's own hidden flag, not on visible(), so a child hidden by script still
// counts as shown. Child order is kept, bottom first. The pointers are borrowed and hold only
// while the clip keeps its children.
std::vector<DisplayObject*> shownChildren(const Sprite& s) {
  std::vector<DisplayObject*> out;
  for (const auto& c : s.children())
    if (!c->timelineHidden()) out.push_back(c.get());
  return out;
}

// A walking figure: two legs and a hat, 10 frames with labels "idle" (0..3) and "walk" (4..9).
SymbolData walker(bool loop = true) {
  SymbolData d;
  d.images["img_a"] = {};
  ClipData c;
  // Two legs and one hat make three pooled instances, which is the child count the tests expect on
  // each frame.
  c.pool = {{"img_a", SymbolKind::Image, 2}, {"shape_a", SymbolKind::ShapeImage, 1}};
  // The count of 4 makes this one list cover frames 0..3; the loop below then adds one list for
  // each of frames 4..9.
  c.addFrame({withName(pooled("img_a", SymbolKind::Image, 0, 1, 1), "leg")}, 4);
  for (int f = 4; f < 10; ++f) {
    FrameChild hat = pooled("shape_a", SymbolKind::ShapeImage, 0, 0, -5);
    hat.placement.width = 40;
    hat.placement.alpha = 0.5f;
    hat.placement.blend = "add";
    // The blur is stored in tenths: 30 and 10 are read back as blurX 3 and blurY 1.
    hat.placement.filters = {{"GlowFilter", 30, 10}};
    // The first leg carries the frame number in x and the second leg carries it in y, so a test
    // can tell from a position which instance it is looking at.
    FrameChild leg0 = withName(pooled("img_a", SymbolKind::Image, 0, float(f), 0), "leg");
    leg0.placement.skewX = 90;
    // Odd frames put the second leg below the first.
    FrameList list = f % 2 ? FrameList{pooled("img_a", SymbolKind::Image, 1, 0, float(f)), leg0, hat}
                           : FrameList{leg0, pooled("img_a", SymbolKind::Image, 1, 0, float(f)), hat};
    c.addFrame(list);
  }
  c.labels = {{"idle", 0}, {"walk", 4}};
  c.frameEvents[5] = {"step"};
  c.frameEvents[7] = {"step", "blink"};
  c.loop = loop;
  d.clips["mc_walk"] = c;
  return d;
}

TEST(BundleClip, PoolIsBuiltUpFrontAndFramesOnlyShowHideAndMove) {
  auto b = makeBundle(walker());
  auto clip = b->createClip("mc_walk");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->totalFrames(), 10);
  EXPECT_EQ(clip->fps(), 30);
  ASSERT_EQ(clip->numChildren(), 3);
  // Holding the nodes themselves lets the end of the test prove that these same instances, not
  // replacements, are still in the clip.
  std::vector<NodePtr> pool = clip->children();

  // Frame 0: one leg, the rest hidden.
  auto shown = shownChildren(*clip);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->x(), 1);
  EXPECT_TRUE(shown[0]->hasName("leg"));

  // Frame 5 is odd, so the order from the bottom is second leg, first leg, hat.
  clip->gotoAndStop(5);
  shown = shownChildren(*clip);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0]->y(), 5);  // the second leg, bottom in odd frames
  EXPECT_EQ(shown[1]->x(), 5);
  // The record gives skew in degrees (90) and the node holds radians.
  EXPECT_FLOAT_EQ(shown[1]->skewX(), 90 * 0.017453292519943295f);
  auto* hat = dynamic_cast<Image*>(shown[2]);
  ASSERT_TRUE(hat);
  EXPECT_FLOAT_EQ(hat->width(), 40);  // shape images are sized by their box
  EXPECT_FLOAT_EQ(hat->alpha(), 0.5f);
  EXPECT_EQ(hat->blendMode(), BlendMode::Add);
  ASSERT_TRUE(hat->filter());
  EXPECT_FLOAT_EQ(hat->filter()->blurX, 3);
  EXPECT_FLOAT_EQ(hat->filter()->blurY, 1);
  // Shown instances sit at the bottom, in frame order.
  EXPECT_EQ(clip->childAt(0), shown[0]);
  EXPECT_EQ(clip->childAt(2), shown[2]);

  // An even frame swaps the two legs back, so the order must follow the frame list and not the
  // order of the pool.
  clip->gotoAndStop(6);
  shown = shownChildren(*clip);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0]->x(), 6);  // the first leg is bottom again
  EXPECT_EQ(shown[1]->y(), 6);

  // Back to a one-leg frame; playing the whole timeline never adds or drops nodes.
  clip->gotoAndPlay(0);
  // 25 steps are more than two lengths of the 10-frame timeline, so the jump back to the start is
  // covered too.
  for (int i = 0; i < 25; ++i) {
    clip->step();
    ASSERT_EQ(clip->numChildren(), 3);
  }
  for (const auto& n : pool) EXPECT_EQ(n->parent(), clip.get());
  clip->gotoAndStop(2);
  EXPECT_EQ(shownChildren(*clip).size(), 1u);
}

TEST(BundleClip, LabelsEventsAndLoopWorkWithClipPlayback) {
  auto b = makeBundle(walker());
  auto clip = b->createClip("mc_walk");
  ASSERT_TRUE(clip);
  EXPECT_TRUE(clip->loop());
  EXPECT_EQ(clip->labelFrame("walk"), 4);
  std::vector<std::string> events;
  // The frame number is read inside the listener, which shows that the clip has already moved to
  // the new frame when its event fires.
  clip->addEventListener("step", [&](Event&) { events.push_back("step@" + std::to_string(clip->currentFrame())); });
  clip->addEventListener("blink", [&](Event&) { events.push_back("blink"); });
  int ends = 0;
  clip->setOnEnd([&] { ++ends; });

  // Starting from a label limits play to that label's segment, here frames 4..9.
  clip->gotoAndPlay("walk");
  EXPECT_EQ(clip->currentLabel(), "walk");
  for (int i = 0; i < 6; ++i) clip->step();  // frames 5..9, then the end of the segment
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(clip->currentFrame(), 4);  // looped to the segment start
  // Names on one frame fire in the order they are listed, so "step" comes before "blink" on frame
  // 7.
  EXPECT_EQ(events, (std::vector<std::string>{"step@5", "step@7", "blink"}));

  // The bundle handle is a temporary that is gone after this statement, so the clip has to play
  // without the test keeping the bundle.
  auto once = makeBundle(walker(false))->createClip("mc_walk");
  ASSERT_TRUE(once);
  EXPECT_FALSE(once->loop());
  once->gotoAndPlay("idle");
  // Three steps go from frame 0 to frame 3, the end of "idle". The other five must neither wrap
  // nor run on into "walk".
  for (int i = 0; i < 8; ++i) once->step();
  EXPECT_FALSE(once->isPlaying());
  EXPECT_EQ(once->currentFrame(), 3);
}

TEST(BundleClip, ChildByNameFindsTheShownInstance) {
  SymbolData d;
  ClipData c;
  c.pool = {{"img_a", SymbolKind::Image, 2}};
  // The x values 1, 2 and 3 mark which frame entry was applied last.
  c.addFrame({withName(pooled("img_a", SymbolKind::Image, 0, 1, 0), "hand")});
  // Instance 0 leaves, keeping its name; instance 1 takes the name over.
  c.addFrame({withName(pooled("img_a", SymbolKind::Image, 1, 2, 0), "hand")});
  // The same instance appears again without a name, so its old name has to be cleared rather than
  // kept.
  c.addFrame({withName(pooled("img_a", SymbolKind::Image, 1, 3, 0), std::nullopt)});
  d.clips["mc"] = c;
  auto clip = makeBundle(d)->createClip("mc");
  ASSERT_TRUE(clip);
  ASSERT_TRUE(clip->childByName("hand"));
  EXPECT_EQ(clip->childByName("hand")->x(), 1);
  clip->gotoAndStop(1);
  ASSERT_TRUE(clip->childByName("hand"));
  // Two children now carry the name "hand", the hidden instance 0 and the shown instance 1. The
  // lookup must prefer the shown one.
  EXPECT_EQ(clip->childByName("hand")->x(), 2);
  EXPECT_FALSE(clip->childByName("hand")->timelineHidden());
  clip->gotoAndStop(2);
  EXPECT_FALSE(clip->childAt(0)->name().has_value());  // names follow the frame entries
}

TEST(BundleClip, ScriptChangesSurviveFramesThatDoNotTouchThem) {
  SymbolData d;
  ClipData c;
  c.pool = {{"img_a", SymbolKind::Image, 1}, {"score", SymbolKind::Text, 1}};
  // The one entry is changed and added again below, so each later keyframe differs from the one
  // before only in the fields set in between.
  FrameChild text = withName(pooled("score", SymbolKind::Text, 0, 0, 0), "score");
  text.placement.width = 100;
  text.placement.text.text = "000";
  text.placement.text.color = 0xFF0000;
  FrameList first{pooled("img_a", SymbolKind::Image, 0), text};
  // Frames 0..2 share this list, which is why stepping between them must leave script changes
  // alone.
  c.addFrame(first, 3);
  text.placement.x = 10;  // a later keyframe moves the field but keeps its text
  text.placement.text.color = 0x00FF00;
  c.addFrame({pooled("img_a", SymbolKind::Image, 0), text});
  text.placement.text.text = "999";
  c.addFrame({pooled("img_a", SymbolKind::Image, 0), text});
  d.clips["mc"] = c;
  auto clip = makeBundle(d)->createClip("mc");
  ASSERT_TRUE(clip);
  auto* field = clip->childByName<TextField>("score");
  ASSERT_TRUE(field);
  EXPECT_EQ(field->text(), "000");
  EXPECT_EQ(field->boxWidth(), 100);
  EXPECT_EQ(field->color(), 0xFF0000u);

  DisplayObject* img = clip->childAt(0);
  img->setVisible(false);
  img->setY(50);
  field->setText("123");
  // Now on frame 1, which uses the same list as frame 0.
  clip->step();  // same display list: nothing re-applied
  EXPECT_EQ(img->y(), 50);
  clip->step();
  clip->step();  // frame 3: a new keyframe
  // The picture's entry is the same as before, yet a new list applies its position again, so the
  // script's y of 50 is lost.
  EXPECT_EQ(img->y(), 0);
  EXPECT_FALSE(img->visible());  // the script's hide is not the timeline's
  EXPECT_FALSE(img->timelineHidden());
  EXPECT_EQ(field->x(), 10);
  EXPECT_EQ(field->color(), 0x00FF00u);
  // The record's text is "000" in both keyframes. As it did not change, the script's "123" stays,
  // while the changed colour is applied.
  EXPECT_EQ(field->text(), "123");
  clip->step();
  // Frame 4 does change the record's text, from "000" to "999", and so replaces what the script
  // wrote.
  EXPECT_EQ(field->text(), "999");
}

TEST(BundleClip, InstancesOfOneSymbolPlayApart) {
  auto b = makeBundle(walker());
  auto one = b->createClip("mc_walk");
  auto two = b->createClip("mc_walk");
  ASSERT_TRUE(one && two);
  // Both clips come from one shared record; moving the first must not touch the second's frame or
  // children.
  one->gotoAndStop(9);
  EXPECT_EQ(shownChildren(*one).size(), 3u);
  EXPECT_EQ(shownChildren(*two).size(), 1u);
  EXPECT_EQ(two->currentFrame(), 0);
}

TEST(BundleClip, NestedClipsAndAltRecordsBuild) {
  SymbolData d = walker();
  ClipData outer;
  // Nothing in this bundle defines "fx", yet its particle instance still takes a place among the
  // children.
  outer.pool = {{"mc_walk", SymbolKind::Clip, 1}, {"fx", SymbolKind::Particle, 1}};
  outer.addFrame({pooled("mc_walk", SymbolKind::Clip, 0, 7, 0), pooled("fx", SymbolKind::Particle, 0)});
  // The record is stored only in clipsAlt, so createClip has to look there as well.
  d.clipsAlt["bdc_outer"] = outer;
  auto clip = makeBundle(d)->createClip("bdc_outer");
  ASSERT_TRUE(clip);
  ASSERT_EQ(clip->numChildren(), 2);
  auto* inner = dynamic_cast<Clip*>(clip->childAt(0));
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->x(), 7);
  EXPECT_EQ(inner->totalFrames(), 10);
}

TEST(BundleClip, BadRecordsAreCheckedOnceAndPlaySafely) {
  SymbolData d;
  ClipData c;
  // The pool has a single img_a, and "ghost" has no picture in the atlas or among the loose ones.
  c.pool = {{"img_a", SymbolKind::Image, 1}, {"ghost", SymbolKind::Image, 2}};
  // Only the first entry is good. The others name instance 5 of a pool of one, a symbol outside
  // the pool, instance 0 a second time, and an instance that has no picture.
  c.addFrame({pooled("img_a", SymbolKind::Image, 0, 1, 0), pooled("img_a", SymbolKind::Image, 5),
              pooled("nobody", SymbolKind::Image, 0), pooled("img_a", SymbolKind::Image, 0, 9, 9),
              pooled("ghost", SymbolKind::Image, 1)});
  c.timeline.push_back(42);  // a frame pointing at no display list
  // The clip has two frames, 0 and 1, so a label at 7 lies past the end and is dropped.
  c.labels = {{"late", 7}, {"start", 0}};
  c.frameEvents[1] = {"never"};
  d.clips["mc"] = c;
  ClipData empty;
  d.clips["mc_empty"] = empty;
  auto b = makeBundle(d);
  // Capturing starts after the bundle is made, so the messages must come from creating the clip.
  LogCapture cap;
  auto clip = b->createClip("mc");
  ASSERT_TRUE(clip);
  for (const char* what : {"instance 5", "nobody", "twice", "no display list", "late", "ghost"})
    EXPECT_TRUE(cap.contains(what)) << what;
  EXPECT_EQ(clip->numChildren(), 1);  // the pictureless "ghost" instances are left out
  EXPECT_FALSE(clip->hasLabel("late"));
  // The first use of instance 0 wins; the repeat at 9, 9 is ignored.
  EXPECT_EQ(clip->childAt(0)->x(), 1);
  int fired = 0;
  clip->addEventListener("never", [&](Event&) { ++fired; });
  clip->gotoAndStop(1);
  // The event fires although its frame has no display list, and that frame hides the child.
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(clip->childAt(0)->timelineHidden());

  // A record with no pool and no frames still gives a clip, and stepping it does nothing harmful.
  auto none = b->createClip("mc_empty");
  ASSERT_TRUE(none);
  none->step();
  EXPECT_EQ(none->numChildren(), 0);
}

TEST(BundleClip, TheDocumentedRecordPlaysFromJson) {
  // A row may stop early, as the first "leg" does after its position; in the second, the ninth
  // value is the alpha and the tenth the name. A bare number in "frames" repeats the list before
  // it, so 1 + 9 + 1 gives 11 frames. An event entry is one name or a list of names.
  const char* json = R"({
    "img": {"leg": [2, 3]},
    "mc": {"mc_doc": {
      "objCount": {"leg": ["img", 2], "title": ["text", 1]},
      "frames": [
        [["leg", 0, 10, 20], ["leg", 1, 30, 20, 1, 1, 0, 0, 0.5, "back"]],
        9,
        [["title", 0, 0, 0, 1, 1, 0, 0, 1, null, 100, 20, "", 0, 12, "left", false, false, "Go!"]]
      ],
      "labels": [["walk", 0], ["talk", 10]],
      "frameEvents": {"4": "step", "10": ["say", "blink"]},
      "loop": true
    }}
  })";
  SymbolData d;
  std::string err;
  ASSERT_TRUE(parseSymbolJson(json, "Doc", &d, &err)) << err;
  std::vector<AtlasPage> pages{{Texture::blank(64, 64), {}}};
  // The region must carry the symbol's name, "leg", for the picture to be found.
  pages[0].atlas.regions.push_back({"leg", {0, 0, 8, 8}, 0, 0, 8, 8, false});
  auto clip = Bundle::create("Doc", std::move(d), std::move(pages), {})->createClip("mc_doc");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->totalFrames(), 11);
  ASSERT_EQ(clip->numChildren(), 3);
  auto* back = clip->childByName("back");
  ASSERT_TRUE(back);
  EXPECT_FLOAT_EQ(back->alpha(), 0.5f);
  // The pivot comes from the "img" entry [2, 3].
  EXPECT_EQ(back->pivotX(), 2);
  std::vector<std::string> said;
  clip->addEventListener("say", [&](Event&) { said.push_back("say"); });
  // "talk" is frame 10, the last one. Its events fire on a jump too, not only during play.
  clip->gotoAndStop("talk");
  EXPECT_EQ(said.size(), 1u);
  auto shown = shownChildren(*clip);
  ASSERT_EQ(shown.size(), 1u);
  auto* title = dynamic_cast<TextField*>(shown[0]);
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "Go!");
  EXPECT_EQ(title->boxWidth(), 100);
}

}  // namespace
}  // namespace engine
