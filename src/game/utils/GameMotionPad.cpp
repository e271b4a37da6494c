/*
 * Puts a key note, touch controls or both near the stage's bottom-right corner and turns touches
 * on the controls into calls on the shared simulator. makeForLevel chooses the parts from
 * desktopKeys and the saved switch, and the constructor places them by the stage size of that
 * moment. A drag runs from onPadTouch to moveKnob, which limits the knob and sends the tilt; the
 * end of the touch centres the knob and releases the tilt. simulator is read at each use, so it
 * may be set after the controls are built.
 */
#include "game/utils/GameMotionPad.h"

#include <algorithm>
#include <cmath>

#include "engine/display/image.h"
#include "engine/display/text_field.h"
#include "game/Game.h"
#include "log.h"

using namespace engine;

AccelerometerSimulator* GameMotionPad::simulator = nullptr;
bool GameMotionPad::desktopKeys = false;

namespace {

constexpr const char* kKeyText = "Z 摇一摇　X 上下摇　C 震一下　按住 I J K L 倾斜";
constexpr float kMargin = 12;
constexpr float kPadSize = 124;
constexpr float kShakeSize = 72;
constexpr float kControlsAlpha = 0.85f;  // translucent: the scene shows through

NodePtr standIn(float size, uint32_t color) {
  auto q = std::make_shared<Quad>(size, size, color);
  // Centred, so positions mean centres and the pad's own origin is its middle, which moveKnob
  // counts from.
  q->setPivot(size / 2, size / 2);
  return q;
}

// A symbol from the loaded bundles, or a plain stand-in when the art is not there.
NodePtr imageOr(const char* symbol, float size, uint32_t color) {
  if (Game::assets)
    if (auto img = Game::assets->createImage(symbol)) return img;
  return standIn(size, color);
}

}  // namespace

bool GameMotionPad::motionOn() {
  Value v = Game::read(kStoreKey);
  if (v.isBool()) return v.boolean();
  // A value of another type is logged and counts as on; a missing one counts as on silently.
  if (!v.isNone()) log("体感开关的存档不是布尔值，按开启处理", kStoreKey);
  return true;
}

void GameMotionPad::setMotionOn(bool on) { Game::save(kStoreKey, on); }

std::shared_ptr<GameMotionPad> GameMotionPad::makeForLevel() {
  const bool controls = !motionOn();
  if (!desktopKeys && !controls) return nullptr;
  return std::make_shared<GameMotionPad>(desktopKeys, controls);
}

GameMotionPad::GameMotionPad(bool keyNote, bool controls) {
  setName(std::string("motionPad"));
  const float W = Game::stageWidth(), H = Game::stageHeight();
  // With controls the note ends at H - 148, which is 12 above the pad's top edge at H - 136.
  if (controls) buildControls();
  // The note sits in the corner, or above the controls when they show.
  if (keyNote) buildNote(W - kMargin, controls ? H - kPadSize - 2 * kMargin : H - kMargin);
}

void GameMotionPad::buildNote(float right, float bottom) {
  TextFormat f;
  f.size = 17;
  f.color = 0xFFF3D0;
  f.bold = true;
  f.wordWrap = false;
  // Starts with width 0 just to be measured: without wrapping the text stays on one line, and a
  // measured 400.3 gives a final width of 433.
  auto text = std::make_shared<TextField>(0, 34, kKeyText, f);
  const float w = std::ceil(text->textBounds().width) + 32;
  text->setBoxSize(w, 34);
  _note = std::make_shared<Sprite>();
  _note->setName(std::string("motionKeys"));
  NodePtr back;
  if (Game::assets)
    if (auto s9 = Game::assets->createNineSlice("s9_motionNote")) {
      s9->setSize(w, 34);
      back = s9;
    }
  if (!back) {
    auto q = std::make_shared<Quad>(w, 34, 0x5A3A22);
    q->setAlpha(0.72f);
    back = q;
  }
  _note->addChild(back);
  _note->addChild(text);
  _note->setPosition(right - w, bottom - 34);
  _note->setTouchable(false);  // a note: taps go through to the level
  addChild(_note);
}

void GameMotionPad::buildControls() {
  const float W = Game::stageWidth(), H = Game::stageHeight();

  _shake = Game::assets ? Game::assets->createButton("btn_motionShake") : nullptr;
  if (!_shake) {
    _shake = std::make_shared<Button>();
    _shake->face().addChild(standIn(kShakeSize, 0xFFBE55));
  }
  _shake->setName(std::string("motionShake"));
  // The centre is at W - 196, so a button 72 wide ends at W - 160, 24 short of the pad's left
  // edge.
  _shake->setPosition(W - kPadSize - kMargin - kShakeSize / 2 - 24, H - kShakeSize / 2 - 30);
  _shake->setAlpha(kControlsAlpha);
  _shake->addEventListener(events::kTriggered, [](Event&) {
    if (simulator) simulator->shakeLeftRight(1);
  });
  addChild(_shake);

  _pad = std::make_shared<Sprite>();
  _pad->setName(std::string("motionTilt"));
  _pad->addChild(imageOr("img_motionPad", kPadSize, 0xFFF3D0));
  NodePtr knob = imageOr("img_motionKnob", 50, 0xFFBE55);
  knob->setName(std::string("knob"));
  knob->setTouchable(false);
  // A plain pointer, valid as long as _pad keeps the knob as its child.
  _knob = knob.get();
  _pad->addChild(knob);
  _pad->setPosition(W - kMargin - kPadSize / 2, H - kMargin - kPadSize / 2);
  _pad->setAlpha(kControlsAlpha);
  _pad->addEventListener(events::kTouch, [this](Event& e) { onPadTouch(e); });
  addChild(_pad);
}

void GameMotionPad::onPadTouch(Event& e) {
  const Touch* t = e.touch;
  if (!t || !_pad) return;
  if (t->phase == TouchPhase::Ended) {
    moveKnob(0, 0);
    // Released only if this pad has tilted, so a touch that never moved the knob off centre leaves
    // the simulator alone.
    if (_tilting && simulator) simulator->release();
    _tilting = false;
    return;
  }
  Point p = t->location(_pad.get());
  moveKnob(p.x, p.y);
}

void GameMotionPad::moveKnob(float dx, float dy) {
  // Past the rim the offset is scaled back along its direction: (30, 40) has length 50 and becomes
  // (27.6, 36.8), which sends a tilt of (0.6, -0.8).
  const float len = std::hypot(dx, dy);
  if (len > kPadRadius) {
    dx *= kPadRadius / len;
    dy *= kPadRadius / len;
  }
  _knob->setPosition(dx, dy);
  // Centring the knob ends here and sends no tilt, since onPadTouch calls release for that.
  if (dx == 0 && dy == 0) return;
  // Knob to the right tilts right (+x), up the screen tilts away from the player (+y).
  _tilting = true;
  if (simulator) simulator->tilt(dx / kPadRadius, -dy / kPadRadius);
}
