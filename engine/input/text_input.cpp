/*
 * Keeps one line of typed text, shows it through a text field and puts a blinking caret behind its
 * end. Typing and Backspace edit text_, then textChanged() passes the result on in a fixed order:
 * field, caret position, blink, change event. Focus is state shared by all boxes: gFocused and
 * gFocusedRaw change together, and before the platform hook runs, so a hook that asks for the
 * focused box gets the new answer. The caret is placed from measured text, so a change of text,
 * format, box size or stage has to end in placeCaret().
 */
#include "engine/input/text_input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/display/stage.h"
#include "engine/text/text.h"
#include "engine/text/utf8.h"

namespace engine {

namespace {

// The focused box. The raw pointer only identifies it (the destructor clears it while the
// weak pointer can no longer be locked); all use goes through the weak pointer.
std::weak_ptr<TextInput> gFocused;
const TextInput* gFocusedRaw = nullptr;
std::function<void(bool)> gPlatformHook;

void callPlatformHook(bool on) {
  auto hook = gPlatformHook;  // the hook may replace itself
  if (hook) hook(on);
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

TextFormat singleLine(TextFormat f) {
  f.wordWrap = false;
  return f;
}

}  // namespace

TextInput::TextInput(float width, float height, TextFormat format) {
  field_ = std::make_shared<TextField>(width, height, std::string{}, singleLine(std::move(format)));
  caret_ = std::make_shared<Quad>(1, 1, field_->color());
  caret_->setVisible(false);
  addChild(field_);
  addChild(caret_);
  setTouchGroup(true);  // taps on the text or the caret are taps on the box
  addEventListener(events::kTouch, [this](Event& e) {
    // Only a touch that ends inside the box focuses it; a finger that slides off before lifting
    // does not.
    const Touch* t = e.getTouch(this, TouchPhase::Ended);
    if (t && Rect{0, 0, boxWidth(), boxHeight()}.contains(t->location(this))) focus();
  });
  addEventListener(events::kRemovedFromStage, [this](Event&) { blur(); });
  // The raster scale comes from the stage. Without one placeCaret() measures at scale 1, so the
  // caret is placed again here.
  addEventListener(events::kAddedToStage, [this](Event&) { placeCaret(); });
  placeCaret();
}

TextInput::~TextInput() {
  // If focus has already moved to another box, this box's end must not take it away or stop
  // typing.
  if (gFocusedRaw == this) {
    gFocused.reset();
    gFocusedRaw = nullptr;
    callPlatformHook(false);
  }
}

void TextInput::setText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  textChanged(false);
}

int TextInput::length() const {
  int n = 0;
  for (size_t pos = 0; pos < text_.size(); ++n) text::nextCodepoint(text_, pos);
  return n;
}

void TextInput::setRestrict(std::string_view pattern) { filter_ = CharFilter::parse(pattern); }

// Text already longer than the new limit is not cut; typeText() just adds nothing until it is
// short enough.
void TextInput::setMaxChars(int n) {
  if (n < 0) {
    logLine("text input: maxChars ", n, " is negative; no limit");
    n = 0;
  }
  maxChars_ = n;
}

void TextInput::setFormat(TextFormat format) {
  field_->setFormat(singleLine(std::move(format)));
  caret_->setColor(field_->color());
  // Has to precede placeCaret(), which would otherwise use the space width of the old font or
  // size.
  spaceAdvance_ = -1;
  placeCaret();
}

void TextInput::setFont(std::string name) {
  TextFormat f = format();
  f.font = std::move(name);
  setFormat(std::move(f));
}

void TextInput::setFontSize(float size) {
  if (!std::isfinite(size) || size <= 0) {
    logLine("text input: font size ", size, " is not usable; kept ", format().size);
    return;
  }
  TextFormat f = format();
  f.size = size;
  setFormat(std::move(f));
}

void TextInput::setColor(uint32_t rgb) {
  field_->setColor(rgb);
  caret_->setColor(rgb);
}

void TextInput::setBoxSize(float width, float height) {
  field_->setBoxSize(width, height);
  placeCaret();
}

bool TextInput::hasFocus() const { return gFocusedRaw == this; }

std::shared_ptr<TextInput> TextInput::focused() {
  // More than a getter: it drops a stale focus and tells the hook. The state is cleared first, so
  // a hook that calls back in here returns at this line.
  if (!gFocusedRaw) return nullptr;
  auto box = gFocused.lock();
  if (box && !box->disposed() && box->onStage()) return box;
  // It left the stage without us hearing of it (e.g. its listeners were removed).
  gFocused.reset();
  gFocusedRaw = nullptr;
  if (box) box->showCaret(false);
  callPlatformHook(false);
  return nullptr;
}

void TextInput::focus() {
  if (hasFocus()) return;
  if (disposed() || !onStage()) {
    logLine("text input: focus ignored; the box is ", disposed() ? "disposed" : "not on the stage");
    return;
  }
  auto me = std::dynamic_pointer_cast<TextInput>(weak_from_this().lock());
  if (!me) {
    logLine("text input: focus ignored; the box is not held by a shared_ptr");
    return;
  }
  // If the old owner is stale, focused() clears it and sends the hook false; previous is then null
  // and true follows below. With a live previous box the hook hears nothing.
  auto previous = focused();
  if (previous) previous->showCaret(false);
  gFocused = me;
  gFocusedRaw = this;
  blinkTime_ = 0;
  showCaret(true);
  if (!previous) callPlatformHook(true);  // moving between boxes keeps typing on
}

void TextInput::setPlatformTextInputHook(std::function<void(bool on)> hook) { gPlatformHook = std::move(hook); }

void TextInput::blur() {
  // Makes repeated calls harmless: leaving the stage and then being disposed sends the hook a
  // single false.
  if (!hasFocus()) return;
  gFocused.reset();
  gFocusedRaw = nullptr;
  showCaret(false);
  callPlatformHook(false);
}

// Control characters are refused whatever the filter says, so a typed newline or tab cannot get
// into the single line.
bool TextInput::acceptable(char32_t c) const {
  return c != text::kReplacementChar && !isControl(c) && filter_.allows(c);
}

bool TextInput::typeText(std::string_view utf8) {
  int len = length();
  bool changed = false, malformed = false;
  for (size_t pos = 0; pos < utf8.size();) {
    size_t start = pos;
    char32_t c = text::nextCodepoint(utf8, pos);
    std::string_view bytes = utf8.substr(start, pos - start);
    // The decoder's replacement character counts as broken input unless the bytes really spell
    // U+FFFD. A genuine one is not logged, but acceptable() still refuses it.
    if (c == text::kReplacementChar && bytes != "\xEF\xBF\xBD") {
      malformed = true;
      continue;
    }
    if (!acceptable(c) || (maxChars_ > 0 && len >= maxChars_)) continue;
    text_.append(bytes);
    ++len;
    changed = true;
  }
  if (malformed) logLine("text input: typed text had broken UTF-8; those bytes were dropped");
  // One call gives at most one change event, however many characters it added.
  if (changed) textChanged(true);
  return changed;
}

bool TextInput::deleteBackward() {
  if (text_.empty()) return false;
  size_t lastStart = 0;
  // UTF-8 is walked from the front to find where the last code point starts. In "aé" (3 bytes)
  // lastStart ends at 1, so both bytes of "é" go.
  for (size_t pos = 0; pos < text_.size();) {
    lastStart = pos;
    text::nextCodepoint(text_, pos);
  }
  text_.erase(lastStart);
  textChanged(true);
  return true;
}

void TextInput::textChanged(bool byUser) {
  // The field comes first because placeCaret() reads its text bounds; the event comes last so
  // listeners see the finished state.
  field_->setText(text_);
  placeCaret();
  if (hasFocus()) {  // the caret stays on while typing
    blinkTime_ = 0;
    showCaret(true);
  }
  if (byUser) dispatchEventWith(kChangeEvent, true);
}

void TextInput::showCaret(bool on) { caret_->setVisible(on); }

void TextInput::advanceFrame(double seconds) {
  // An infinite step would keep the loop below from ending.
  if (!hasFocus() || !std::isfinite(seconds) || seconds <= 0) return;
  blinkTime_ += seconds;
  // A small tolerance: thirty ticks of 1/60 s add up to a hair under 0.5.
  while (blinkTime_ >= kBlinkSeconds - 1e-9) {
    // The remainder is kept: a step of 1.2 s from zero toggles twice and leaves 0.2 s.
    blinkTime_ -= kBlinkSeconds;
    showCaret(!caret_->visible());
  }
}

void TextInput::dispose() {
  blur();
  Sprite::dispose();
}

float TextInput::spaceAdvance(float rasterScale) {
  if (spaceAdvance_ >= 0 && spaceScale_ == rasterScale) return spaceAdvance_;
  // Line widths leave trailing spaces out, so measure a space between two letters.
  TextFormat f = format();
  f.hAlign = HAlign::Left;
  auto& fonts = FontLibrary::instance();
  TextLayout with = fonts.layout("i i", f, 0, 0, rasterScale);
  TextLayout without = fonts.layout("ii", f, 0, 0, rasterScale);
  // If "i i" measures 13 and "ii" 8, a space is 5 wide. Without a positive difference 0.3 of the
  // font size is used, 6 at size 20.
  float adv = with.textBounds.width - without.textBounds.width;
  spaceAdvance_ = adv > 0 ? adv : f.size * 0.3f;
  spaceScale_ = rasterScale;
  return spaceAdvance_;
}

void TextInput::placeCaret() {
  const TextFormat& f = format();
  const float w = boxWidth(), h = boxHeight();
  Stage* s = stage();
  const float scale = s ? s->rasterScale() : 1.f;
  size_t trailing = 0;
  while (trailing < text_.size() && text_[text_.size() - 1 - trailing] == ' ') ++trailing;
  // An empty box is measured as a lone space: its line sits where the text would start.
  Rect line = text_.empty() ? FontLibrary::instance().layout(" ", f, w, h, scale).textBounds : field_->textBounds();
  if (line.height <= 0) {  // no usable font: place by the alignment alone
    float lineH = f.size * 1.2f;
    // For a centred format of size 20 in a 300 x 40 box: x = 150, line height 24, y = (40 - 24) /
    // 2 = 8.
    line.x = f.hAlign == HAlign::Left ? 0 : f.hAlign == HAlign::Center ? w / 2 : w;
    line.width = 0;
    line.y = f.vAlign == VAlign::Top ? 0 : f.vAlign == VAlign::Center ? (h - lineH) / 2 : h - lineH;
    line.height = lineH;
  }
  // For "ab" followed by two spaces the bounds end at "b", so two space widths are added to reach
  // the typing position.
  float x = line.right() + static_cast<float>(trailing) * spaceAdvance(scale);
  float caretW = std::max(1.f, f.size * 0.08f);
  caret_->setPosition(x, line.y);
  caret_->setSize(caretW, line.height);
}

}  // namespace engine
