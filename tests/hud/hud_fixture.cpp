/*
 * Builds a complete headless game for each HUD test and takes it down again. SetUp creates the
 * app, the mixer state, the asset library, the store and the scripted services, writes generated
 * assets into a temporary folder, waits until they are loaded and puts a root on the stage. The
 * hub's static pointers lead to objects owned by the fixture, so TearDown has to clear them before
 * those objects go. Tests then move the game with tick, which advances the app, the assets and the
 * mixer in that order, and act on it through play, named and tap.
 */
#include "hud_fixture.h"

#include <map>

#include "engine/render/renderer.h"

using namespace engine;

namespace hud {

namespace {

ChildPlacement place(std::string symbol, SymbolKind kind, std::string name, float x, float y) {
  ChildPlacement p;
  p.symbol = std::move(symbol);
  p.kind = kind;
  p.name = std::move(name);
  p.x = x;
  p.y = y;
  return p;
}

ChildPlacement button(std::string name, float x, float y = 0) {
  return place("btn_box", SymbolKind::Button, std::move(name), x, y);
}

// A button gets its size from the image inside it, but a text field has to be given its width and
// height here.
ChildPlacement text(std::string name, float y) {
  ChildPlacement p = place("", SymbolKind::Text, std::move(name), 0, y);
  p.width = 300;
  p.height = 40;
  return p;
}

// Buttons 40 x 40, 100 apart on one row; text fields above them.
SymbolData hudSymbols() {
  SymbolData d;
  d.images["img_box"] = Point{0, 0};
  d.buttons["btn_box"] = {place("img_box", SymbolKind::Image, "", 0, 0)};
  // The button in this box is called "gold", and so is the box itself in spr_state. A search from
  // the root finds the box first, so a test that wants the button must search again inside it.
  d.sprites["spr_goldBox"] = {button("gold", 0), text("goldTxt", 50)};
  d.sprites["spr_state"] = {button("pause", 1000, 20), button("strategy", 0, 0), button("skip", 200, 20),
                            button("tips", 300, 20), place("spr_goldBox", SymbolKind::Sprite, "gold", 400, 20)};
  // The two halves of the sound switch share one place, as in the art.
  d.sprites["spr_pause"] = {button("back", 0), button("home", 100), button("f5", 200), button("music_close", 300),
                            button("music_open", 300)};
  d.sprites["spr_setting_web"] = {button("close", 0),       button("about", 100),      button("dianping", 200),
                                  button("tousu", 300),     button("music_close", 400), button("music_open", 400)};
  d.sprites["spr_failure"] = {text("overText", -100), button("help", 0), button("menu", 100), button("f5", 200),
                              button("next", 300)};
  d.sprites["spr_win"] = {text("overText", -100), button("showoff", 0), button("menu", 100), button("f5", 200),
                          button("next", 300)};
  d.sprites["spr_proload"] = {text("levelName", -300), text("message", -250), text("zuozhe", -200),
                              button("start", 0), button("back", 400)};
  ClipData seal;
  seal.pool.push_back({"img_box", SymbolKind::Image, 1});
  FrameChild fc;
  fc.placement = place("img_box", SymbolKind::Image, "", 0, 0);
  seal.addFrame({fc}, 4);
  // The all-passed screen test expects the seal to stand on "action", so that label has to stay.
  seal.labels = {{"still", 0}, {"action", 2}};
  d.clips["mc_seal"] = std::move(seal);
  d.sprites["spr_allPass"] = {place("mc_seal", SymbolKind::Clip, "seal", 0, -200), text("lossTimes", -150),
                              text("time", -100), text("minute", -50), button("home", 0), button("share", 100),
                              button("more", 200)};
  return d;
}

std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::string png(int w, int h) {
  PixelImage img;
  img.width = w;
  img.height = h;
  // Widening w first makes the whole product a size_t. Filling all four channels with 0xFF gives
  // opaque white; 64 x 64 pixels take 16384 bytes.
  img.rgba.assign(static_cast<size_t>(w) * h * 4, 0xFF);
  std::vector<uint8_t> out;
  encodePng(img, &out);
  return bytesOf(out);
}

// A mono 16-bit WAV of `ms` milliseconds of a quiet tone.
std::string wav(int ms) {
  // n is the number of samples: 300 ms give 22050 * 300 / 1000 = 6615. The product is an int and
  // would overflow above about 97,000 ms.
  int rate = 22050, n = rate * ms / 1000;
  std::string d;
  // Writes the low byte first, as RIFF requires, whatever the byte order of the host.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    d.push_back(static_cast<char>(v));
    d.push_back(static_cast<char>(v >> 8));
  };
  d += "RIFF";
  // The RIFF size leaves out its own field and the four bytes before it: 36 bytes of header
  // remain, plus two per sample. For 6615 samples that is 36 + 13230 = 13266.
  u32(36 + n * 2);
  d += "WAVEfmt ";
  // The format chunk is 16 bytes long: PCM, one channel, the sample rate, the bytes per second,
  // the bytes per sample and the bits per sample. The last three must agree with the 16-bit
  // samples written below.
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  d += "data";
  u32(n * 2);
  // The sign flips every 25 samples, so one period is 50 samples and the square wave sounds at
  // 22050 / 50 = 441 Hz.
  for (int i = 0; i < n; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(800 * ((i / 25) % 2 ? 1 : -1))));
  return d;
}

// Positions 4 and 5 (the fifth and sixth cards) carry the texts the intro card tests read.
std::string catalogue() {
  std::string x = "<levels>";
  for (int i = 0; i < 24; ++i) {
    // The note counts from zero while name and message count from one: i = 6 gives the note "作者6"
    // but the name "关卡7".
    std::string tips = i == 4 ? "" : i == 5 ? "[绘]阿乐[文]小周" : "作者" + std::to_string(i);
    x += "<level class=\"" + levelTag(i) + "\" name=\"关卡" + std::to_string(i + 1) + "\" message=\"任务" +
         std::to_string(i + 1) + "\" tips=\"" + tips + "\"/>";
  }
  return x + "</levels>";
}

}  // namespace

// Swaps the factory inside the registered ClassInfo itself, which is why the const is cast away.
// info_ must be declared before original_, which is read through it. Two spies on one class have
// to end in reverse order, since each puts back the factory it found.
CreationSpy::CreationSpy(const std::string& qualifiedName, bool overlay)
    : info_(const_cast<ClassInfo*>(screenClass(qualifiedName, overlay))), original_(info_->create) {
  // The lambda keeps its own copy of the old factory and a share of the counter, so it doesn't
  // refer to the spy. It counts first, then builds the node as before.
  info_->create = [orig = original_, made = made_] {
    ++*made;
    return orig();
  };
}

void HudFixture::SetUp() {
  // Seeded once per process; each test then draws the next number for a folder of its own.
  static std::mt19937 rng(std::random_device{}());
  dir = std::filesystem::temp_directory_path() / ("tovu-hud-" + std::to_string(rng()));
  std::filesystem::create_directories(dir / "store");
  std::filesystem::create_directories(dir / "assets");
  app = App::create({.mode = App::Mode::Headless, .width = 1920, .height = 1080, .gl = false});
  Mixer::instance().start("record");
  Mixer::instance().setGlobalVolume(1);  // a pause in an earlier test must not silence this one
  Mixer::instance().clearRecords();
  assets = std::make_unique<AssetLibrary>((dir / "assets").string());
  // These are plain pointers, and the fixture's unique_ptrs remain the owners.
  Game::app = app.get();
  Game::assets = assets.get();
  Game::openStore((dir / "store").string());
  // Game time follows the app's ticks and not the wall clock: 60 ticks add 1000 ms however long
  // they really take.
  Game::clock = [this] { return 1.7e12 + app->ticks() * 1000.0 / 60; };

  TovuSDKConfig::resetForTests();
  TovuSDK::resetForTests();
  auto e = std::make_unique<sdk::ScriptedExtension>();
  // The pointer is taken before ownership moves to TovuSDK below, so tests can still script
  // answers and count calls.
  ext = e.get();
  ext->answer("isReview", false);
  // Pauses and losses show no adverts of their own here.
  ext->answer("getOnlineString", "pauseHz", "0");
  ext->answer("getOnlineString", "loseHz", "never");
  TovuSDK::useExtension(std::move(e));
  TovuSDKConfig::onInit();
  app->onServicesTurn = [] { TovuSDK::pump(); };

  for (int i = 0; i < 24; ++i) {
    std::string tag = levelTag(i);
    // The tag is captured by value because the factory runs long after this loop variable is gone.
    ClassInfo::add({tag, "game.level." + tag, [tag] { return std::make_shared<TestLevel>(tag); }});
  }

  writeAsset("level.xml", catalogue());
  writeAsset("UISound/win.wav", wav(300));
  writeAsset("UISound/over.wav", wav(300));
  writeAsset("UISound/fx.wav", wav(3000));
  writeAsset("icon/5.png", png(4, 4));
  std::vector<std::string> others = {"level.xml", "UISound/win.wav", "UISound/over.wav", "UISound/fx.wav",
                                     "icon/5.png"};
  // Asked here and not in a constructor, so that a derived fixture's override takes effect.
  if (withBundle()) {
    Atlas atlas;
    atlas.imagePath = "HudTest.png";
    AtlasRegion r;
    r.name = "img_box";
    r.region = {0, 0, 40, 40};
    r.frameWidth = 40;
    r.frameHeight = 40;
    atlas.regions.push_back(r);
    writeAsset("HudTest/HudTest.xml", writeAtlas(atlas));
    writeAsset("HudTest/HudTest.png", png(64, 64));
    writeAsset("HudTest/HudTest.bytes", bytesOf(writeSymbolData(hudSymbols())));
    assets->enqueueBundle("HudTest", {"HudTest/HudTest.xml", "HudTest/HudTest.png", "HudTest/HudTest.bytes"});
  }
  bool done = false;
  assets->enqueue(others);
  assets->loadQueue([&](double p) { done = p >= 1; });
  // Files load on a worker thread: give it real time between updates.
  for (int i = 0; i < 5000 && !done; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    assets->update();
  }
  // A failed assertion returns from SetUp at this point, so neither the catalogue nor the root is
  // set up.
  ASSERT_TRUE(done);
  Game::initLevelConfig(assets->others().getXml("level"));

  auto root = std::make_shared<ToolsRef>();
  app->stage().addChild(root);
  Game::initRoot(root);
  Game::save("gold", int32_t{100});
  // These counts are static and would carry over from the test before.
  GameOverLayer::backToSelectTimes.restart();
  GameOverLayer::_loseNum = 0;
}

// The hub is shut down while the app and the assets still exist, and its pointers are cleared
// before their owners are reset; the other order would leave it pointing at destroyed objects. The
// services callback is likewise dropped before the app.
void HudFixture::TearDown() {
  app->juggler().setTimeScale(1);
  Game::shutdown();
  Game::clock = nullptr;
  Game::app = nullptr;
  Game::assets = nullptr;
  assets.reset();
  Mixer::instance().stopAll();
  app->onServicesTurn = nullptr;
  app.reset();
  TovuSDKConfig::resetForTests();
  TovuSDK::resetForTests();
  std::error_code ec;
  // With an error code passed, a folder that can't be deleted is reported there and doesn't throw
  // out of the teardown.
  std::filesystem::remove_all(dir, ec);
}

void HudFixture::tick(int n) {
  for (int i = 0; i < n; ++i) {
    app->tick();
    assets->update();
    Mixer::instance().update();
  }
}

void HudFixture::writeAsset(const std::string& rel, const std::string& bytes) {
  auto p = dir / "assets" / rel;
  std::filesystem::create_directories(p.parent_path());
  // Binary mode keeps the PNG and WAV bytes unchanged. The stream is a temporary that closes at
  // the end of this statement, so the file is complete before it is queued for loading.
  std::ofstream(p, std::ios::binary) << bytes;
}

TestLevel* HudFixture::play(int position) {
  Game::startGame(levelTag(position));
  seconds(2);
  // Null when the running level isn't a TestLevel, so tests assert the result before they use it.
  return level();
}

// Goes from the topmost child down and tests a child's own name before those of its descendants,
// so an outer node wins over an inner one of the same name. The curtain's subtree is left out.
DisplayObject* HudFixture::named(const std::string& name) {
  for (int i = Game::root->numChildren() - 1; i >= 0; --i) {
    DisplayObject* c = Game::root->childAt(i);
    if (c == Game::cloud.get()) continue;
    if (c->hasName(name)) return c;
    if (DisplayObject* d = findNamed(c, name)) return d;
  }
  return nullptr;
}

void HudFixture::tap(DisplayObject* node) {
  ASSERT_TRUE(node);
  Rect r = node->getBounds(nullptr);
  // The touch goes to a point, not to the node, so anything touchable lying over that point gets
  // it instead. A 40 x 40 button at (100, 20) is touched at (120, 40).
  float x = r.x + r.width / 2, y = r.y + r.height / 2;
  app->injectTouch(1, TouchPhase::Began, x, y);
  app->injectTouch(1, TouchPhase::Ended, x, y);
  tick();
}

void HudFixture::tap(const std::string& name) {
  DisplayObject* node = named(name);
  // A failed assertion leaves just this helper; the calling test goes on.
  ASSERT_TRUE(node) << "no node named " << name;
  tap(node);
}

std::vector<double> HudFixture::playsOf(const std::string& sound) const {
  std::vector<double> out;
  auto s = assets->others().getSound(sound);
  // An unknown sound gives the same empty list as one that was never played.
  if (!s) return out;
  // A channel's volume is set right after it starts, on the same turn: report the last one.
  std::map<uint64_t, size_t> slot;
  for (const auto& r : Mixer::instance().records()) {
    // slot leads from a channel to its entry in out: a Play at 1 followed by a Volume of 0.4 on
    // that channel leaves the single entry 0.4. Volume changes on channels that play another sound
    // have no slot and are passed over.
    if (r.kind == PlayRecord::Kind::Play && r.sound == s->name()) {
      slot[r.channel] = out.size();
      out.push_back(r.volume);
    } else if (r.kind == PlayRecord::Kind::Volume && slot.count(r.channel)) {
      out[slot[r.channel]] = r.volume;
    }
  }
  return out;
}

}  // namespace hud
