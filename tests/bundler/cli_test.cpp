// The command line: bundle files, loose pictures, depfile, previews and usage errors.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "fixture.h"
#include "tools/bundler/cli.h"

namespace bundler {
namespace {

using namespace bundler::test;
namespace fs = std::filesystem;

TEST(Cli, WritesTheTripleLoosePicturesAndADepfile) {
  TempDir dir;
  dir.write("art/big.svg", rectSvg(40, 30, 0, 0, 40, 30));
  // The source is relative to the included file's folder, art/lib, so ../small.svg means
  // art/small.svg.
  dir.write("art/lib/more.yaml", "images:\n  img_small: {source: ../small.svg}\n");
  dir.write("art/small.svg", rectSvg(6, 6, 1, 1, 4, 4));
  std::string desc = dir.write("art/hero.yaml",
                               "bundle: Hero\ninclude: lib/more.yaml\nimages:\n  img_big: {source: big.svg, loose: true}\n");
  // The output is a folder; the files inside it take the bundle's name, Hero.
  std::string out = dir.file("out/Hero"), dep = dir.file("hero.d");
  engine::LogCapture cap;
  ASSERT_EQ(runCli({"--depfile", dep, desc, out}), 0);
  for (auto ext : {".xml", ".png", ".bytes"}) EXPECT_TRUE(fs::is_regular_file(out + "/Hero" + ext)) << ext;
  // Loose pictures keep their full size and stay out of the atlas.
  engine::PixelImage big;
  // Without --loose, loose pictures go to big_images inside the output folder.
  std::string bytes = readFile(out + "/big_images/img_big.png"), err;
  ASSERT_TRUE(engine::decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &big, &err)) << err;
  EXPECT_EQ(big.width, 40);
  EXPECT_EQ(readFile(out + "/Hero.xml").find("img_big"), std::string::npos);
  // The depfile has to name the included description and both pictures, or a change to one of them
  // would not cause a rebuild.
  std::string d = readFile(dep);
  for (auto file : {"hero.yaml", "more.yaml", "big.svg", "small.svg"})
    EXPECT_NE(d.find(file), std::string::npos) << file << " missing from\n" << d;
  // Position 0 means that the depfile opens with its target, the absolute path of the XML file.
  EXPECT_EQ(d.find(fs::absolute(out).string() + "/Hero.xml"), 0u) << d;
  // No temporary file may be left beside the finished one.
  EXPECT_FALSE(fs::exists(out + "/Hero.png.part"));

  // With --loose the pictures go straight into the given folder, with no big_images below it.
  ASSERT_EQ(runCli({"--loose", dir.file("elsewhere"), desc, out}), 0);
  EXPECT_TRUE(fs::is_regular_file(dir.file("elsewhere/img_big.png")));
}

TEST(Cli, PreviewAndStripWritePictures) {
  TempDir dir;
  engine::LogCapture cap;
  ASSERT_EQ(runCli({"--preview", exampleDescription(), dir.file("sheet.png")}), 0) << cap.lines().size();
  // The three frames are counted within "idle" and drawn side by side into one picture.
  ASSERT_EQ(runCli({"--strip", "mc_tovu", "idle", "0,10,20", exampleDescription(), dir.file("strip.png")}), 0);
  for (auto name : {"sheet.png", "strip.png"}) {
    std::string bytes = readFile(dir.file(name)), err;
    engine::PixelImage img;
    ASSERT_TRUE(engine::decodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &img, &err)) << err;
    // Only a rough size check, which leaves the layout free to change.
    EXPECT_GT(img.width, 100) << name;
    EXPECT_GT(img.height, 100) << name;
  }
}

// Exit code 2 stands for a wrong command line and 1 for a command that was understood but failed.
// Each case also checks the logged reason, so a failure for some other cause does not pass.
TEST(Cli, BadUseFailsWithAReason) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;
  } cases[] = {
      {{}, 2, "expected a description and an output"},
      {{"--strip", "mc_tovu", "idle"}, 2, "--strip needs CLIP LABEL FRAMES"},
      {{"--strip", "mc_tovu", "idle", "1,x", "a", "b"}, 2, "bad frame list"},
      {{"--fast", "a", "b"}, 2, "unknown option --fast"},
      {{dir.file("none.yaml"), dir.file("out")}, 1, "none.yaml: cannot read the description"},
      {{"--expect", "Other", exampleDescription(), dir.file("out")}, 1, "the build expects 'Other'"},
      {{"--strip", "mc_tovu", "walk", "0", exampleDescription(), dir.file("s.png")}, 1, "has no label 'walk'"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.says);
    // A fresh capture for each case keeps one case's messages from satisfying the next.
    engine::LogCapture cap;
    EXPECT_EQ(runCli(c.args), c.code);
    EXPECT_TRUE(cap.contains(c.says));
  }
  // Two of the failing cases above name this folder as their output.
  EXPECT_FALSE(fs::exists(dir.file("out"))) << "nothing is written for a failed build";
}

}  // namespace
}  // namespace bundler
