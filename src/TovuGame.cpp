/*
 * Builds the game around an engine App and takes it down again. The constructor sets up assets,
 * the store, sound, services and fonts, hooks itself into the App's callbacks, and places the root
 * node once all that is ready, because placement boots it. From then on the App drives it:
 * servicesTurn advances loading, sound and services, and activation changes switch the volume.
 * After a lost GPU context, RestoreTextureUtils covers the stage with the splash picture until the
 * asset library reports its textures restored. The global pointers to the App, stage and assets
 * are set by the constructor and cleared by the destructor.
 */
#include "TovuGame.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/audio/mixer.h"
#include "engine/display/image.h"
#include "engine/display/text_field.h"
#include "engine/input/text_input.h"
#include "engine/text/text.h"
#include "game/Game.h"
#include "game/level/Include.h"
#include "game/utils/TovuSDKConfig.h"
#include "log.h"
#include "sdk/TovuSDK.h"
#include "sdk/WebPage.h"

using namespace engine;

Stage* TovuGame::selftStage = nullptr;
App* TovuGame::context = nullptr;
std::shared_ptr<Sprite> TovuGame::splash_;

namespace {

// The splash picture is drawn by the program itself: a warm sky over green hills.
PixelImage makeSplashPicture() {
  PixelImage img;
  img.width = 1280;
  img.height = 795;
  img.rgba.resize(static_cast<size_t>(img.width) * img.height * 4);
  for (int y = 0; y < img.height; ++y) {
    uint8_t* row = img.row(y);
    float t = y / static_cast<float>(img.height);
    for (int x = 0; x < img.width; ++x) {
      // y grows downwards; the ridge stays between 495 and 625 of the 795 rows.
      float hill = 560 + 40 * std::sin(x / 180.f) + 25 * std::sin(x / 67.f + 1.3f);
      uint8_t r, g, b;
      if (y > hill) {
        r = 0x7C; g = static_cast<uint8_t>(0xB8 - (y - hill) * 0.08f); b = 0x4A;
      } else {
        r = static_cast<uint8_t>(0xFF - 40 * t); g = static_cast<uint8_t>(0xE6 - 70 * t); b = static_cast<uint8_t>(0xB0 + 40 * t);
      }
      float sun = std::hypot(x - 980.f, y - 200.f);
      // Painted last, over the sky: its lowest edge near y = 290 stays above the hills.
      if (sun < 90) { r = 0xFF; g = 0xB5; b = 0x2E; }
      row[x * 4] = r; row[x * 4 + 1] = g; row[x * 4 + 2] = b; row[x * 4 + 3] = 0xFF;
    }
  }
  return img;
}

// Fills the stage height, centred: cut at the sides or with white margins.
void fitSplash(Image& img, const Stage& stage) {
  // Scaled from the region's height, not the current one, so repeated calls do not compound. At
  // scale 1 the 1280 wide picture gets x = -140 on a 1000 wide stage and x = 160 on a 1600 wide
  // one.
  img.setScale(stage.stageHeight() / img.region().height());
  img.setX(-(img.width() - stage.stageWidth()) / 2);
}

std::string executableFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  return std::filesystem::path(buf).parent_path().string();
}

}  // namespace

// An empty TOVU_ASSETS counts as unset.
std::string TovuGame::defaultAssetFolder() {
  if (const char* env = std::getenv("TOVU_ASSETS"); env && *env) return env;
  return executableFolder() + "/assets";
}

TovuGame::TovuGame(App& app, Options options) : app_(app), options_(std::move(options)) {
  // Stage set-up.
  selftStage = &app.stage();
  context = &app;
  Include::registerAll();
  Game::app = &app;
  // Settled first, since the asset library, the packaged folder and the font path below all read
  // it.
  if (options_.assetFolder.empty()) options_.assetFolder = defaultAssetFolder();
  assets_ = std::make_unique<AssetLibrary>(options_.assetFolder);
  assets_->setLockstep(options_.lockstepLoading);
  sdk::setPackagedAssetFolder(options_.assetFolder);
  Game::assets = assets_.get();
  Game::openStore(options_.storeFolder);
  Mixer::instance().start(options_.audio);
  auto extension = TovuSDK::makeExtension(options_.services);
  // The caller sees the extension before ownership passes to TovuSDK; afterwards the local pointer
  // is empty.
  if (extension && options_.onServices) options_.onServices(*extension);
  TovuSDK::useExtension(std::move(extension));
  // Stored, not run: this line does not initialise the services.
  Game::servicesInit = [] { TovuSDKConfig::onInit(); };

  // Fonts: the one shipped with the assets serves every font name the game uses.
  auto& fonts = FontLibrary::instance();
  std::string font = options_.assetFolder + "/fonts/tovu.ttf";
  if (std::filesystem::exists(font) && fonts.loadFont(font)) {
    fonts.alias("Verdana", font);
    fonts.alias("Helvetica", font);
  } else {
    fonts.alias("Verdana", kSystemFontPath);
    fonts.alias("Helvetica", kSystemFontPath);
  }

  installTextInputRouting(app);
  TextInput::setPlatformTextInputHook([&app](bool on) { app.setTextInputActive(on); });

  app.stage().setClearColor(0xFFFFFFFF);
  Game::init(&app.stage());
  buildSplash();
  app.onActivation = [this](bool active) {
    if (active) onActivate();
    else onDeActivate();
  };
  app.onServicesTurn = [this] { servicesTurn(); };
  app.onKey = [this](int code, bool down, bool* prevent) {
    // Key releases are ignored, and `prevent` may be null.
    if (down && root_ && root_->handleKeys(code) && prevent) *prevent = true;
  };
  // The cast relies on buildSplash adding the picture as the splash's first child.
  TexturePtr splashTex = splash_ ? static_cast<Image*>(splash_->childAt(0))->region().texture : nullptr;
  restore_ = std::make_unique<RestoreTextureUtils>(&app.stage(), &app, &assets_->others(), splashTex);
  app.onContextRestored = [this] {
    assets_->restoreTextures();
    restore_->onContextCreated();
  };
  // This call only marks the first creation; without it the first real restore would be taken for
  // that and show no cover.
  if (app.renderer()) restore_->onContextCreated();  // the context exists already: its first creation

  // The root node: placed below the splash, it boots on placement.
  root_ = std::make_shared<GameMain>();
  app.stage().addChildAt(root_, 0);
  if (TovuSDK::isSimulation()) showSimulationLabel();
}

// Order matters: callbacks that capture `this` go first, and restore_ goes before assets_, because
// its destructor unregisters a listener there.
TovuGame::~TovuGame() {
  TextInput::setPlatformTextInputHook(nullptr);
  app_.onActivation = nullptr;
  app_.onServicesTurn = nullptr;
  app_.onKey = nullptr;
  app_.onContextRestored = nullptr;
  restore_.reset();
  Game::shutdown();
  TovuSDKConfig::shutdown();
  TovuSDK::shutdown();
  if (root_) root_->removeFromParent(true);
  root_.reset();
  if (splash_) splash_->removeFromParent(true);
  splash_.reset();
  if (simLabel_) simLabel_->removeFromParent(true);
  simLabel_.reset();
  app_.juggler().purge();
  Mixer::instance().stopAll();
  Game::assets = nullptr;
  assets_.reset();
  Game::app = nullptr;
  selftStage = nullptr;
  context = nullptr;
}

void TovuGame::buildSplash() {
  splash_ = std::make_shared<Sprite>();
  auto img = std::make_shared<Image>(TextureRegion::whole(Texture::fromImage(makeSplashPicture())));
  splash_->addChild(img);
  float h = Game::stageHeight(), w = Game::stageWidth();
  fitSplash(*img, app_.stage());
  TextFormat f;
  f.size = 72;
  f.bold = true;
  f.color = 0x5A3A22;
  auto title = std::make_shared<TextField>(w, 140, "兔兔闯神话", f);
  title->setY(h * 0.3f);
  splash_->addChild(title);
  // A resize during the boot keeps the splash filling the stage.
  std::weak_ptr<Image> weakImg = img;
  std::weak_ptr<TextField> weakTitle = title;
  // Weak references keep the listener from prolonging either child's life. `w` stays the width at
  // build time, so a title 1000 wide on a stage now 1200 wide moves to x = 100.
  splash_->addEventListener(events::kResize, [this, weakImg, weakTitle, w](Event&) {
    if (auto i = weakImg.lock()) fitSplash(*i, app_.stage());
    if (auto t = weakTitle.lock()) t->setX((app_.stage().stageWidth() - w) / 2);
  });
  app_.stage().addChild(splash_);
}

void TovuGame::showSimulationLabel() {
  // A development aid must never pass for the real services.
  TextFormat f;
  f.size = 18;
  f.color = 0xFFFFFF;
  f.bold = true;
  f.wordWrap = false;
  auto label = std::make_shared<Sprite>();
  auto back = std::make_shared<Quad>(420, 30, 0xB03030);
  back->setAlpha(0.85f);
  label->addChild(back);
  label->addChild(std::make_shared<TextField>(420, 30, "服务模拟 · development simulation", f));
  // 430 is the 420 wide label plus a margin of 10.
  label->setPosition(Game::stageWidth() - 430, 6);
  label->setTouchable(false);
  label->setName(std::string("servicesSimulation"));
  simLabel_ = label;
  // Directly above the root node, and so still below the splash.
  app_.stage().addChildAt(label, app_.stage().childIndex(root_.get()) + 1);
}

bool TovuGame::restoreCoverShown() const { return restore_ && restore_->covering(); }

// Only detaches the splash; the reference is kept until the destructor. `context` is null once the
// game has been destroyed.
void TovuGame::removeSplash() {
  if (splash_) splash_->removeFromParent();
  if (context) context->stage().markChanged();
}

void TovuGame::onActivate() {
  Mixer::instance().setGlobalVolume(1);
}

// Mutes rather than stops, so onActivate only has to restore the volume.
void TovuGame::onDeActivate() {
  Mixer::instance().setGlobalVolume(0);
}

void TovuGame::servicesTurn() {
  assets_->update();
  Mixer::instance().update();
  TovuSDK::pump();
}

// ---- GPU context restore ------------------------------------------------------------------

RestoreTextureUtils::RestoreTextureUtils(Stage* stage, App*, OtherAssets* assets, TexturePtr picture)
    : stage_(stage), assets_(assets) {
  if (picture) {
    picture_ = std::make_shared<Image>(TextureRegion::whole(picture));
    fitSplash(*picture_, *stage);  // the same fit as the splash, in stage units
    picture_->setTouchable(false);
  }
  // The callback captures `this`, so the destructor must unregister it while the library still
  // exists.
  if (assets_) listener_ = assets_->addTexturesRestoredListener([this] { onTexturesRestored(); });
}

RestoreTextureUtils::~RestoreTextureUtils() {
  if (assets_ && listener_) assets_->removeTexturesRestoredListener(listener_);
  if (picture_) picture_->removeFromParent();
}

// The first call only sets _runing, because a first context has nothing to restore; each later one
// fits the cover again and adds it to the stage.
void RestoreTextureUtils::onContextCreated() {
  if (!_runing) {
    _runing = true;
    return;
  }
  if (!picture_ || !stage_) return;
  fitSplash(*picture_, *stage_);  // for the stage as it is now
  stage_->addChild(picture_);
}

void RestoreTextureUtils::onTexturesRestored() {
  if (picture_) picture_->removeFromParent();
}
