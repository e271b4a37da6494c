/*
 * Paints a small atlas in memory and fills the stage with touchable sample objects cut from it.
 * build() runs once: makeAtlas() draws the pixels, region() picks rectangles out of the shared
 * texture, and StarTimeline poses the star for each clip frame. After that the touch listeners do
 * the work by starting tweens or jumping between clip segments. The button's listener holds a raw
 * pointer to the clip, so the clip must live as long as the button. Positions come from the stage
 * size at build time and are not recomputed here.
 */
#include "demo/demo_scene.h"

#include <cmath>

#include "engine/display/button.h"
#include "engine/display/clip.h"
#include "engine/display/image.h"
#include "engine/display/text_field.h"

namespace demo {

using namespace engine;

namespace {

constexpr float kPi = 3.14159265f;

// A 256 x 128 atlas: a sun disc, a star, and a rounded panel for the nine-slice.
TexturePtr makeAtlas() {
  PixelImage img;
  img.width = 256;
  img.height = 128;
  // All zero means fully transparent, so whatever the three shapes leave untouched stays
  // invisible.
  img.rgba.assign(256 * 128 * 4, 0);
  // Stores colour premultiplied by alpha. For example a = 0.5 gives alpha 127, and a red of 0x5A
  // (90) is written as 90 * 127 / 255 = 44.
  auto put = [&](int x, int y, uint32_t rgb, float a) {
    uint8_t* p = img.row(y) + x * 4;
    uint8_t alpha = static_cast<uint8_t>(std::clamp(a, 0.f, 1.f) * 255);
    p[0] = static_cast<uint8_t>(((rgb >> 16) & 0xFF) * alpha / 255);
    p[1] = static_cast<uint8_t>(((rgb >> 8) & 0xFF) * alpha / 255);
    p[2] = static_cast<uint8_t>((rgb & 0xFF) * alpha / 255);
    p[3] = alpha;
  };
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {  // sun: warm disc with a dark brown rim
      // The centre 63.5 lies between pixels 63 and 64, which keeps the disc symmetric. The
      // outermost ring fades to smooth the edge: at d = 61.25 the alpha is 0.75.
      float d = std::hypot(x - 63.5f, y - 63.5f);
      if (d < 56) put(x, y, 0xFFB52E, 1);
      else if (d < 61) put(x, y, 0x5A3A22, 1);
      else if (d < 62) put(x, y, 0x5A3A22, 62 - d);
    }
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {  // star
      float dx = x - 31.5f, dy = y - 31.5f;
      float a = std::atan2(dy, dx), r = std::hypot(dx, dy);
      // |cos(2.5a)| peaks every 72 degrees, which gives five points. The radius is 28 at a peak
      // (angle 0) and 14 in a valley (36 degrees); the cube narrows the points.
      float edge = 14 + 14 * std::pow(std::abs(std::cos(a * 2.5f)), 3.f);
      if (r < edge) put(128 + x, y, 0xFFE066, std::min(1.f, edge - r));
    }
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {  // panel: 16-unit rounded corners
      // Distance to the nearest point of the inner square 16..47 rounds the corners. Along the
      // middle of the left edge, x = 0 gives 16 (transparent), x = 3 gives 13 (rim) and x = 4
      // gives 12 (fill).
      float cx = std::clamp(static_cast<float>(x), 16.f, 47.f), cy = std::clamp(static_cast<float>(y), 16.f, 47.f);
      float d = std::hypot(x - cx, y - cy);
      if (d < 13) put(192 + x, y, 0xFFF4DC, 1);
      else if (d < 16) put(192 + x, y, 0x5A3A22, std::min(1.f, 16 - d));
    }
  return Texture::fromImage(std::move(img));
}

TextureRegion region(const TexturePtr& t, float x, float y, float w, float h) {
  TextureRegion r;
  r.texture = t;
  r.region = {x, y, w, h};
  return r;
}

// A procedural clip: a star that bounces (label "bounce", 40 frames) and spins ("spin", 30).
class StarTimeline : public ClipTimeline {
 public:
  explicit StarTimeline(TexturePtr atlas) : atlas_(std::move(atlas)) {
    // The start frames must agree with the split at frame 40 in apply() and with the total of 70
    // frames.
    labels_ = {{"bounce", 0}, {"spin", 40}};
  }
  int frameCount() const override { return 70; }
  const std::vector<ClipLabel>& labels() const override { return labels_; }
  void apply(Clip& clip, int frame) override {
    // The star is created on the first call for a clip; later frames only move that same child 0.
    if (clip.numChildren() == 0) {
      auto star = std::make_shared<Image>(region(atlas_, 128, 0, 64, 64));
      star->setPivot(32, 32);
      clip.addChild(star);
    }
    DisplayObject* star = clip.childAt(0);
    if (frame < 40) {
      float t = frame / 40.f;
      // Half a sine wave per segment: y is 0 at frame 0, -80 at frame 20 and close to 0 again at
      // frame 39, so the loop joins up.
      star->setPosition(0, -std::abs(std::sin(t * kPi)) * 80);
      star->setRotation(0);
    } else {
      star->setPosition(0, 0);
      // One full turn in 30 frames, in radians: frame 55 is half a turn. Frame 70 would equal
      // frame 40, so the repeat shows no jump.
      star->setRotation((frame - 40) / 30.f * 2 * kPi);
    }
  }

 private:
  TexturePtr atlas_;
  std::vector<ClipLabel> labels_;
};

}  // namespace

void build(App& app) {
  Stage& stage = app.stage();
  stage.setClearColor(0xBFE6F2FF);
  TexturePtr atlas = makeAtlas();
  float w = stage.stageWidth(), h = stage.stageHeight();

  // The inner rectangle starts at 16, the corner radius drawn in makeAtlas(), so stretching the
  // panel leaves its rounded corners undistorted.
  auto panel = std::make_shared<NineSlice>(region(atlas, 192, 0, 64, 64), Rect{16, 16, 32, 32});
  panel->setSize(w - 120, 170);
  panel->setPosition(60, 40);
  panel->setName(std::string("panel"));
  stage.addChild(panel);

  TextFormat title;
  title.size = 54;
  title.color = 0x5A3A22;
  title.bold = true;
  auto text = std::make_shared<TextField>(w - 160, 90, "补天 · 白虎洞 — Tovu engine", title);
  text->setPosition(80, 55);
  text->setName(std::string("title"));
  stage.addChild(text);
  TextFormat small = title;
  small.size = 26;
  small.bold = false;
  auto hint = std::make_shared<TextField>(w - 160, 50, "点太阳，拖星星 · tap the sun, drag the star", small);
  hint->setPosition(80, 140);
  stage.addChild(hint);

  // Suns that pulse with an endless yoyo tween and wobble on tap.
  for (int i = 0; i < 5; ++i) {
    auto sun = std::make_shared<Image>(region(atlas, 0, 0, 128, 128));
    sun->setPivot(64, 64);
    sun->setPosition(w * (0.15f + i * 0.17f), h * 0.55f);
    sun->setScale(0.6f + 0.1f * i);
    sun->setAlpha(0.7f + 0.06f * i);
    sun->setName("sun" + std::to_string(i));
    stage.addChild(sun);
    auto pulse = std::make_shared<Tween>(sun, 0.8 + 0.2 * i, "easeInOut");
    // The target is relative to the scale set above, so setScale() has to come first: sun 0 pulses
    // between 0.6 and 0.69.
    pulse->animate(TweenProperty::Scale, sun->scale() * 1.15f);
    pulse->setRepeatCount(0);
    pulse->setReverse(true);
    app.juggler().add(pulse);
    // A raw pointer, because a shared_ptr captured in the sun's own listener would make the sun
    // keep itself alive.
    Image* raw = sun.get();
    App* appPtr = &app;
    sun->addEventListener(events::kTouch, [raw, appPtr](Event& e) {
      if (!e.touch || e.touch->phase != TouchPhase::Began) return;
      auto spin = std::make_shared<Tween>(raw->self(), 0.6, "easeOutBack");
      // The target is taken from the angle at the moment of the tap, so repeated taps keep turning
      // the sun further.
      spin->animate(TweenProperty::Rotation, raw->rotation() + 1.2f);
      appPtr->juggler().add(spin);
      raw->setBrightness(0.35f);
      appPtr->juggler().delayCall(0.25, [raw] { raw->setBrightness(0); }, raw->self());
    });
  }

  // The star clip: drag it around; a tap switches between its two segments.
  auto clip = std::make_shared<Clip>(std::make_shared<StarTimeline>(atlas), 60, true);
  clip->setPosition(w * 0.5f, h * 0.85f);
  clip->setName(std::string("star"));
  clip->setTouchGroup(true);
  clip->gotoAndPlay("bounce");
  stage.addChild(clip);
  Clip* rawClip = clip.get();
  clip->addEventListener(events::kTouch, [rawClip](Event& e) {
    const Touch* t = e.touch;
    if (!t) return;
    if (t->phase == TouchPhase::Moved) {
      // Moving by the difference between touch points keeps the grabbed spot under the finger
      // instead of snapping the clip's origin to it.
      Point m = t->global - t->previousGlobal;
      rawClip->setPosition(rawClip->x() + m.x, rawClip->y() + m.y);
    } else if (t->phase == TouchPhase::Ended) {
      rawClip->gotoAndPlay(rawClip->currentLabel() == "bounce" ? "spin" : "bounce");
    }
  });

  auto button = std::make_shared<Button>();
  auto face = std::make_shared<NineSlice>(region(atlas, 192, 0, 64, 64), Rect{16, 16, 32, 32});
  face->setSize(220, 80);
  button->face().addChild(face);
  TextFormat label = small;
  label.size = 34;
  button->face().addChild(std::make_shared<TextField>(220, 80, "重来", label));
  button->setName(std::string("again"));
  // The face is 220 x 80, so this leaves 60 units free on the right, like the top panel, and 40
  // below.
  button->setPosition(w - 280, h - 120);
  stage.addChild(button);
  button->addEventListener(events::kTriggered, [rawClip, w, h](Event&) {
    rawClip->setPosition(w * 0.5f, h * 0.85f);
    rawClip->gotoAndPlay("bounce");
  });
}

}  // namespace demo
