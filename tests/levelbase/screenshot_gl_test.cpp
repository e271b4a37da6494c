// Screenshots drawn on a real (offscreen) GPU: the window's origin lands at the texture's
// top-left corner. Skipped where no GL context can be made.
#include <gtest/gtest.h>

#include <array>

#include "engine/display/image.h"
#include "game/Game.h"
#include "game/LevelRef.h"

using namespace engine;

namespace {

struct ScreenshotGL : ::testing::Test {
  std::unique_ptr<App> app;
  void SetUp() override {
    app = App::create({.mode = App::Mode::Headless, .width = 1060, .height = 795, .gl = true});
    if (!app || !app->renderer()) GTEST_SKIP() << "no GL context here";
    Game::app = app.get();
    auto root = std::make_shared<ToolsRef>();
    app->stage().addChild(root);
    Game::initRoot(root);
  }
  void TearDown() override {
    Game::shutdown();
    Game::app = nullptr;
    app.reset();
  }
  // Premultiplied RGBA at a stage point of the app's own screenshot (stage = device here).
  std::array<int, 4> pixel(const PixelImage& img, int x, int y) {
    const uint8_t* p = img.row(y) + static_cast<size_t>(x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

TEST_F(ScreenshotGL, TheWindowOriginIsTheTexturesCorner) {
  auto level = std::make_shared<LevelRef>("Shot");
  Game::root->addChild(level);
  auto red = std::make_shared<Quad>(100, 80, 0xFF0000);
  red->setPosition(300, 200);
  level->addChild(red);
  TexturePtr shot = level->screenshots(nullptr, 250, 150, 200, 160, 0);
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->width(), 200);

  // Show only the picture, at the stage's top-left corner, over white.
  Game::root->setVisible(false);
  auto view = std::make_shared<Image>(TextureRegion::whole(shot));
  app->stage().addChild(view);
  PixelImage img = app->screenshot();
  ASSERT_EQ(img.width, 1060);
  EXPECT_EQ(pixel(img, 100, 90), (std::array<int, 4>{255, 0, 0, 255}));   // the quad, moved by -(250, 150)
  EXPECT_EQ(pixel(img, 20, 20), (std::array<int, 4>{255, 255, 255, 255})); // transparent: the white behind
  EXPECT_EQ(pixel(img, 160, 140), (std::array<int, 4>{255, 255, 255, 255}));
  view->removeFromParent();
}

}  // namespace
