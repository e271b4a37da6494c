/*
 * Steps a speech bubble once per frame through its phases: hidden delay, typing, stay time or wait
 * for a tap, then the next queued message or the fade and removal. _message holds just the
 * characters still to be typed, so an empty _message is the sign that typing is over, which the
 * arrow, the sound, the taps and the countdown all go by. Frames come from the host's list if
 * there is one, otherwise from the stage. Every change of text goes through update, which refits
 * the background and places the parts again.
 */
#include "game/utils/DialogBox.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/mixer.h"
#include "engine/display/image.h"
#include "engine/display/stage.h"
#include "engine/text/utf8.h"
#include "game/Game.h"
#include "log.h"

using namespace engine;

namespace {

constexpr const char* kTypingSoundPath = "UISound/message.mp3";
constexpr const char* kTypingSound = "message";
constexpr int kFirstBubbleDelay = 120;  // frames: the curtain is still opening
constexpr float kMinSize = 100;

// NaN would never run out; a negative time runs out at once anyway.
double stayTime(double seconds) {
  if (std::isnan(seconds)) {
    log("DialogBox: stay time is not a number, using 0");
    return 0;
  }
  return std::max(0.0, seconds);
}

}  // namespace

DialogBox::DialogBox(std::string message, float width, float height, double seconds, std::string background)
    : _message(std::move(message)) {
  _timeOutMath = stayTime(seconds);
  // Seconds become frames at 60 a second, so 1.5 gives 90.
  _timeOut = _timeOutMath * 60;
  _s9sprite = createBox(background, 0xFFFFFF, "DialogBox:");
  addChild(_s9sprite);
  TextFormat f;
  f.font = "Verdana";
  f.size = 22;
  f.color = 0x000000;
  f.hAlign = HAlign::Left;
  f.vAlign = VAlign::Top;
  txtField = std::make_shared<TextField>(std::max(0.f, width - 10), std::max(0.f, height - 42), std::string(), f);
  txtField->setPosition(5, 5);
  addChild(txtField);
  setWidth(width);
  setHeight(height);
  // The field keeps width - 10, but the background shrinks to fit the still empty text, down to
  // kMinSize.
  update();
  requestTypingSound();
}

// Covers a bubble that is dropped without onRemove; after onRemove the stage and the channel are
// already cleared and nothing is left to do.
DialogBox::~DialogBox() {
  if (auto st = _tapStage.lock()) st->removeEventListener(events::kTouch, _tapId);
  if (_channel) {
    Game::cannelMonitorSoundChannel(_channel);
    _channel->stop();
  }
}

void DialogBox::setHost(DialogHost host) {
  _host = std::move(host);
  if (_host.addToFrame) {
    // Frames must have one source: with both the host's list and its own listener the bubble would
    // be stepped twice per frame.
    if (_enterFrameId) {
      removeEventListener(events::kEnterFrame, _enterFrameId);
      _enterFrameId = 0;
    }
    NodePtr me = weak_from_this().lock();
    if (!me) log("DialogBox: setHost needs a bubble made with make_shared; not joining the frame list");
    else if (!_inFrameList) {
      _inFrameList = true;
      _host.addToFrame(me);
    }
  }
  if (_host.takeFirstBubble && _host.takeFirstBubble()) {
    // onFrame counts this down, then shows the bubble and starts the sound again.
    delay = kFirstBubbleDelay;
    setVisible(false);
    stopSound();
  }
}

DialogBox& DialogBox::setSpeed(int frames) {
  // onFrame takes the frame number modulo this value, so 0 must not be stored.
  if (frames < 1) {
    log("DialogBox: typing speed", frames, "frames per character, using 1");
    frames = 1;
  }
  _speed = frames;
  return *this;
}

DialogBox& DialogBox::setTime(double seconds) {
  _timeOutMath = stayTime(seconds);
  _timeOut = _timeOutMath * 60;
  return *this;
}

DialogBox& DialogBox::openTouch() {
  if (touchNext) return *this;
  touchNext = true;
  _wantsTaps = true;
  // With no stay time left, the bubble moves on in the first frame after the tap instead of
  // staying longer.
  setTime(0);
  if (!_nextMc) {
    std::shared_ptr<Clip> arrow = Game::assets ? Game::assets->createClip("mc_next") : nullptr;
    if (arrow) {
      _nextMc = arrow;
    } else {
      log("DialogBox: no clip mc_next, a plain arrow box instead");
      _nextMc = std::make_shared<Quad>(14, 14, 0x555555);
    }
    _nextMc->setTouchable(false);
    addChild(_nextMc);
  }
  // Does nothing before the bubble is on a stage; onInit then tries again because of _wantsTaps.
  listenTaps();
  update();
  return *this;
}

void DialogBox::update() {
  Rect text = txtField->textBounds();
  // The arrow gets 20 more once typing is done: text 120 wide gives 135 while typing and 155
  // after.
  float w = text.width + 15 + (touchNext && _message.empty() ? 20 : 0);
  setBoxSize(_s9sprite.get(), w, _s9sprite->localBounds().height);
  setHeight(text.height);
  Rect bg = _s9sprite->localBounds();
  setBoxSize(_s9sprite.get(), std::max(bg.width, kMinSize), std::max(bg.height, kMinSize));
  placeParts();
}

void DialogBox::setWidth(float w) {
  setBoxSize(_s9sprite.get(), w, _s9sprite->localBounds().height);
  txtField->setBoxSize(std::max(0.f, w - 10), txtField->boxHeight());
  placeParts();
}

void DialogBox::setHeight(float h) {
  setBoxSize(_s9sprite.get(), _s9sprite->localBounds().width, h);
  txtField->setBoxSize(txtField->boxWidth(), std::max(0.f, h - 32));
  placeParts();
}

void DialogBox::setScaleX(float v) {
  _mirror = !(v > 0);
  placeParts();
}

// Mirroring flips the background around x = 0, so it then spans -width to 0 and the text must move
// with it: for a width of 200 the text goes from 5 to -195 and the arrow from 177 to -23.
void DialogBox::placeParts() {
  Rect bg = _s9sprite->localBounds();
  _s9sprite->setScaleX(_mirror ? -1 : 1);
  txtField->setX(_mirror ? -bg.width + 5 : 5);
  if (_nextMc) {
    _nextMc->setPosition(_mirror ? -23 : bg.width - 23, (bg.height - 42) * 0.85f);
    _nextMc->setVisible(_message.empty());
  }
}

void DialogBox::onInit() {
  if (_done) return;
  if (!_host.addToFrame) runOnEnterFrame();
  if (_wantsTaps) listenTaps();
  if (delay <= 0) startSound();
}

void DialogBox::onRemove() {
  // Set first, because startSound and listenTaps refuse to run once it is true.
  _done = true;
  stopSound();
  if (auto st = _tapStage.lock()) st->removeEventListener(events::kTouch, _tapId);
  _tapStage.reset();
  _tapId = 0;
  leaveFrameList();
  FollowRef::onRemove();
  _enterFrameId = 0;
}

int DialogBox::frameCount() const { return _host.frameCounter ? _host.frameCounter() : _ownFrames; }

void DialogBox::onFrame() {
  // A callback below may drop the last other reference to this bubble.
  NodePtr keep = weak_from_this().lock();
  const int frame = frameCount();
  ++_ownFrames;
  FollowRef::onFrame();
  if (delay > 0) {
    if (--delay == 0) {
      setVisible(true);
      startSound();
    }
    return;
  }
  if (!_message.empty()) {
    // At speed 3 a character comes on frames 0, 3, 6 and so on. With a host the counter is the
    // level's, so bubbles of equal speed type in step.
    if (frame % _speed == 0) typeOne();
    return;
  }
  stopSound();
  // The countdown stands still until onTap clears touchNext.
  if (touchNext) return;
  _timeOut -= 1;
  if (_timeOut > 0) return;
  if (!_messages.empty()) {
    txtField->setText(std::string());
    _message = std::move(_messages.front());
    _messages.pop_front();
    _timeOut = _timeOutMath * 60;
    update();
    // Must follow the new _message, since startSound refuses when there is nothing to type.
    startSound();
    return;
  }
  // _timeOut stays at or below 0, so each further frame comes back here and the fade takes about
  // ten frames.
  setAlpha(alpha() - 0.1f);
  if (alpha() > 0) return;
  // Moved out before the call, so it runs once even if the callback sets onOut again or removes
  // the bubble.
  std::function<void()> out = std::move(onOut);
  onOut = nullptr;
  if (out) out();
  removeFromParent();
  // Harmless if onRemove has already left the list: _inFrameList lets the removal through once.
  leaveFrameList();
  _messages.clear();
}

// Moves the front character from _message to the field, so the two together always make up the
// current message; onTap relies on this to finish it in one go.
void DialogBox::typeOne() {
  size_t n = 0;
  text::nextCodepoint(_message, n);  // one whole UTF-8 character
  txtField->setText(txtField->text() + _message.substr(0, n));
  _message.erase(0, n);
  update();
}

void DialogBox::leaveFrameList() {
  if (!_inFrameList) return;
  _inFrameList = false;
  NodePtr me = weak_from_this().lock();
  if (me && _host.removeToFrame) _host.removeToFrame(me);
}

// Keeps at most one listener, as _tapId shows. The stage holds a weak pointer, so the listener
// does not keep the bubble alive.
void DialogBox::listenTaps() {
  Stage* st = stage();
  if (_tapId || !st || _done) return;
  _tapStage = st->weak_from_this();
  std::weak_ptr<DisplayObject> weak = weak_from_this();
  _tapId = st->addEventListener(events::kTouch, [weak](Event& e) {
    if (auto me = weak.lock()) static_cast<DialogBox*>(me.get())->onTap(e);
  });
}

// The first tap during typing completes the text, and the next one lets the bubble go on. Taps
// before the first character or while hidden are ignored.
void DialogBox::onTap(Event& e) {
  if (!e.touch || e.touch->phase != TouchPhase::Began) return;
  if (txtField->text().empty() || !visible()) return;
  if (!_message.empty()) {
    txtField->setText(txtField->text() + _message);
    _message.clear();
    update();
    return;
  }
  touchNext = false;
}

void DialogBox::requestTypingSound() {
  if (!Game::assets) return;
  OtherAssets& others = Game::assets->others();
  if (others.getSound(kTypingSound) || others.isLoading()) return;
  if (!Game::assets->fileExists(kTypingSoundPath)) {
    log("DialogBox: no", kTypingSoundPath, "- bubbles type without sound");
    return;
  }
  if (others.enqueue({kTypingSoundPath})) others.loadQueue([](double) {});
}

void DialogBox::startSound() {
  if (_channel || _done || !stage() || _message.empty()) return;
  std::shared_ptr<Sound> sound = Game::assets ? Game::assets->others().getSound(kTypingSound) : nullptr;
  if (!sound) return;
  _channel = Mixer::instance().play(sound, 0, 999, Game::getEffectVolume());
  Game::monitoringSoundChannel(_channel);
}

void DialogBox::stopSound() {
  if (!_channel) return;
  Game::cannelMonitorSoundChannel(_channel);
  _channel->stop();
  _channel.reset();
}
