// Bad descriptions fail with file, line and reason; nothing is built from them.
#include <gtest/gtest.h>

#include "fixture.h"

namespace bundler {
namespace {

using namespace bundler::test;

// The SVG text itself is used as the value of source, so most cases need no picture on disk. The
// YAML around it uses single quotes, so the text must not contain any.
const std::string kSvg = rectSvg(8, 8, 0, 0, 8, 8);

// Each case is a small description with one fault. It passes only if the build fails and a single
// message holds both the right line and the reason.
TEST(Errors, EachNamesFileLineAndReason) {
  struct Case {
    // Shown when a case fails, and compared in the loop to pick out the one case that has a fixed
    // line.
    const char* what;
    std::string yaml;
    const char* lineMarker;  // the line the message must name
    const char* reason;
  } cases[] = {
      {"missing SVG", "bundle: E\nimages:\n  img_a:\n    source: missing.svg\n", "missing.svg",
       "file 'missing.svg' not found"},
      {"unknown key", "bundle: E\nsprites:\n  spr_a:\n    - kind: text\n      colour: '#FFFFFF'\n", "colour",
       "unknown key 'colour' in child"},
      {"bad colour", "bundle: E\nsprites:\n  spr_a:\n    - {kind: text, color: '#12345G'}\n", "12345G",
       "bad colour '#12345G'"},
      {"unquoted colour", "bundle: E\nsprites:\n  spr_a:\n    - kind: text\n      color: #FFFFFF\n", "color",
       "a bare # starts a comment"},
      {"empty value", "bundle: E\nsprites:\n  spr_a:\n    - symbol: img_a\n      x:\n      y: 2\n", "x:",
       "x: no value given"},
      {"zero-length label",
       "bundle: E\nclips:\n  mc_a:\n    segments:\n      - label: idle\n        length: 0\n", "length: 0",
       "label 'idle' has length 0"},
      {"unknown symbol", "bundle: E\nsprites:\n  spr_a:\n    - {symbol: img_nope, x: 3}\n", "img_nope",
       "unknown symbol 'img_nope'"},
      {"unknown symbol in a clip",
       "bundle: E\nimages:\n  img_a: {source: '" + kSvg +
           "'}\nclips:\n  mc_a:\n    segments:\n      - label: go\n        length: 2\n        layers:\n"
           "          - symbol: img_a\n            keys: [{frame: 1, image: img_gone}]\n",
       "img_gone", "unknown symbol 'img_gone'"},
      {"unknown top-level key", "bundle: E\nimage:\n  img_a: x.svg\n", "image:", "unknown key 'image' in description"},
      {"repeated key", "bundle: E\nimages:\n  img_a: {source: '" + kSvg + "', scale: 1, scale: 2}\n", "scale: 2",
       "key 'scale' given twice"},
      {"key for another kind", "bundle: E\nimages:\n  img_a: {source: '" + kSvg +
           "'}\nsprites:\n  spr_a:\n    - {symbol: img_a, font: Sans}\n", "font",
       "'font' is only for text fields"},
      {"symbol defined twice", "bundle: E\nimages:\n  img_a: {source: '" + kSvg +
           "'}\nsprites:\n  img_a: []\n", "img_a: []", "symbol 'img_a' is already defined at"},
      {"unknown easing",
       "bundle: E\nimages:\n  img_a: {source: '" + kSvg +
           "'}\nclips:\n  mc_a:\n    segments:\n      - label: go\n        length: 5\n        layers:\n"
           "          - symbol: img_a\n            keys: [{frame: 2, x: 1, ease: wobbly}]\n",
       "wobbly", "unknown easing 'wobbly'"},
      {"keys out of order",
       "bundle: E\nimages:\n  img_a: {source: '" + kSvg +
           "'}\nclips:\n  mc_a:\n    segments:\n      - label: go\n        length: 5\n        layers:\n"
           "          - symbol: img_a\n            keys:\n              - {frame: 3, x: 1}\n"
           "              - {frame: 2, x: 0}\n",
       "frame: 2", "increasing frame order"},
      {"key past the segment",
       "bundle: E\nimages:\n  img_a: {source: '" + kSvg +
           "'}\nclips:\n  mc_a:\n    segments:\n      - label: go\n        length: 5\n        layers:\n"
           "          - symbol: img_a\n            keys: [{frame: 9, x: 1}]\n",
       "frame: 9", "outside 0..5"},
      {"unknown rig",
       "bundle: E\nclips:\n  mc_a:\n    segments:\n      - label: go\n        length: 5\n        layers:\n"
           "          - use: {rig: nobody}\n",
       "nobody", "unknown rig 'nobody'"},
      {"contains itself", "bundle: E\nsprites:\n  spr_a: [{symbol: spr_b}]\n  spr_b: [{symbol: spr_a}]\n", "spr_a: [",
       "contains itself"},
      {"path outside the art folder", "bundle: E\nimages:\n  img_a: {source: ../../etc/passwd}\n", "passwd",
       "outside the art folder"},
      {"broken YAML", "bundle: E\nimages:\n  img_a: {source: x.svg\nsprites: {}\n", "sprites", "broken YAML"},
      {"no bundle name", "images: {}\n", "images", "needs 'bundle: Name'"},
  };
  // A new folder, bundle and Diag for each case, so neither files nor messages carry over to the
  // next.
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    BuiltBundle b;
    Diag diag;
    EXPECT_FALSE(buildText(dir, c.yaml, &b, &diag));
    int line = std::string(c.what) == "no bundle name" ? 1 : lineOf(c.yaml, c.lineMarker);
    // Without a positive line number the text built next would mean nothing. A failed ASSERT ends
    // the whole test, so the cases after it do not run.
    ASSERT_GT(line, 0);
    std::string expect = "desc.yaml:" + std::to_string(line) + ": ";
    bool found = false;
    // Both parts must be in the same message. Further messages are allowed, since one fault may
    // lead to others.
    for (auto& e : diag.errors()) found = found || (e.find(expect) != std::string::npos && e.find(c.reason) != std::string::npos);
    EXPECT_TRUE(found) << "want " << expect << "... " << c.reason << "\ngot:\n" << diag.text();
  }
}

TEST(Errors, PicturesLibrsvgRefusesNameTheirFile) {
  TempDir dir;
  // The file breaks off inside the rect tag, so it is not well-formed XML.
  dir.write("art/bad.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><rect");
  // Well-formed, but with no width, height or viewBox on the root, so there is no size to draw it
  // at.
  dir.write("art/nosize.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"4\" height=\"4\"/></svg>");
  // Here an image is given as a plain path in place of a map with source.
  std::string yaml = "bundle: E\nimages:\n  img_a: bad.svg\n  img_b: nosize.svg\n";
  BuiltBundle b;
  Diag diag;
  EXPECT_FALSE(buildText(dir, yaml, &b, &diag));
  // Both pictures are reported from one build, each at its own line of the description, so the
  // first bad picture must not stop the check of the second.
  EXPECT_NE(diag.text().find("desc.yaml:3: "), std::string::npos) << diag.text();
  EXPECT_NE(diag.text().find("bad.svg: librsvg cannot read it"), std::string::npos) << diag.text();
  EXPECT_NE(diag.text().find("desc.yaml:4: "), std::string::npos) << diag.text();
  EXPECT_NE(diag.text().find("nosize.svg: the SVG has no size"), std::string::npos) << diag.text();
}

TEST(Errors, IncludedFilesReportTheirOwnLines) {
  TempDir dir;
  dir.write("art/lib/a.yaml", "include: b.yaml\nmotions:\n  m: {length: 2, tracks: {x: [{frame: 0, y: 1, spin: 3}]}}\n");
  dir.write("art/lib/b.yaml", "include: a.yaml\n");
  BuiltBundle b;
  Diag diag;
  // The main description has no fault of its own; both messages have to name the included file.
  EXPECT_FALSE(buildText(dir, "bundle: E\ninclude: lib/a.yaml\n", &b, &diag));
  EXPECT_NE(diag.text().find("a.yaml:3: unknown key 'spin' in key"), std::string::npos) << diag.text();
  EXPECT_NE(diag.text().find("a.yaml: includes itself"), std::string::npos) << diag.text();
}

TEST(Errors, RigsAndMotionsMustMatch) {
  // Three separate faults: parts p and q are each other's parent, motion m moves a part "tail"
  // that rig r does not have, and the skin dresses a part "wing" that it does not have either.
  std::string yaml = "bundle: E\nimages:\n  img_a: {source: '" + kSvg + R"('}
rigs:
  r:
    parts:
      - {part: p, image: img_a, parent: q}
      - {part: q, image: img_a, parent: p}
motions:
  m: {length: 4, tracks: {tail: [{frame: 0, x: 1}]}}
clips:
  mc_a:
    segments:
      - label: go
        length: 2
        layers:
          - use: {rig: r, motion: m, skin: {wing: img_a}}
)";
  TempDir dir;
  BuiltBundle b;
  Diag diag;
  // One build has to report the three faults together, so checking goes on after the first.
  EXPECT_FALSE(buildText(dir, yaml, &b, &diag));
  std::string t = diag.text();
  // lineOf works out the line from the text, so the description can grow without changing numbers
  // here.
  EXPECT_NE(t.find(":" + std::to_string(lineOf(yaml, "part: p,")) + ": part 'p' is its own ancestor"), std::string::npos) << t;
  EXPECT_NE(t.find("moves part 'tail'"), std::string::npos) << t;
  EXPECT_NE(t.find(":" + std::to_string(lineOf(yaml, "wing")) + ": rig 'r' has no part 'wing'"), std::string::npos) << t;
}

TEST(Errors, AtlasOverflowIsClear) {
  // Two 3000 x 3000 pictures cannot share one 4096 atlas.
  std::string big = rectSvg(3000, 3000, 0, 0, 3000, 3000);
  // Side by side or stacked, the two need 6000 pixels along one side, well over 4096.
  std::string yaml = "bundle: E\nimages:\n  img_a: {source: '" + big + "'}\n  img_b: {source: '" + big + "'}\n";
  TempDir dir;
  BuiltBundle b;
  Diag diag;
  EXPECT_FALSE(buildText(dir, yaml, &b, &diag));
  EXPECT_NE(diag.text().find("do not fit in 4096x4096"), std::string::npos) << diag.text();
  // Marked loose, one of them stays out of the atlas and both build.
  Diag ok;
  // Only img_a is marked loose, which leaves a single 3000 x 3000 picture for the atlas.
  yaml = "bundle: E\nimages:\n  img_a: {source: '" + big + "', loose: true}\n  img_b: {source: '" + big + "'}\n";
  // The bundle of the failed build is used again here, but with a new Diag, since the first
  // already holds errors.
  EXPECT_TRUE(buildText(dir, yaml, &b, &ok)) << ok.text();
  // Exact counts show that img_a went to the loose pictures and is not in the atlas as well.
  EXPECT_EQ(b.loose.size(), 1u);
  EXPECT_EQ(b.atlas.regions.size(), 1u);
}

}  // namespace
}  // namespace bundler
