/*
 * Plays one curtain clip in two segments: reset starts "open" to cover the stage and close starts
 * "close" to uncover it. The clip's complete event leads to onEnd, which runs the stored callbacks
 * and then turns blocking off. _onBack is set by reset and _closeBack by close; while _onBack is
 * pending, close does not start its segment. Both segments bring the curtain to the front of its
 * parent.
 */
#include "game/utils/GameLoadingEffect.h"

#include <algorithm>
#include <cmath>

#include "game/Game.h"
#include "log.h"

using namespace engine;

TOVU_REGISTER(GameLoadingEffect, "game.utils.GameLoadingEffect")

namespace {

// Stands in for "mc_loading" when the common bundles lack it, so navigation never stalls:
// a plain panel that slides down to cover ("open", 24 frames) and up to clear ("close", 24).
class FallbackCurtain : public ClipTimeline {
 public:
  FallbackCurtain(float w, float h) : w_(w), h_(h), labels_{{"open", 0}, {"close", 24}} {}
  int frameCount() const override { return 48; }
  const std::vector<ClipLabel>& labels() const override { return labels_; }
  void apply(Clip& clip, int frame) override {
    if (clip.numChildren() == 0) {
      clip.addChild(std::make_shared<Quad>(w_, h_, 0x5A3A22));
      TextFormat f;
      f.size = 36;
      f.color = 0xFFFFFF;
      auto box = std::make_shared<Clip>(nullptr, 60, false);
      box->setName(std::string("loadTxt"));
      auto txt = std::make_shared<TextField>(400, 60, "", f);
      txt->setName(std::string("txt"));
      txt->setPosition(-200, -30);
      box->addChild(txt);
      box->setPosition(w_ / 2, h_ / 2);
      clip.addChild(box);
    }
    // Share of the stage covered: 1/24 at frame 0, 1 at frame 23, then down to 0 at frame 47. The
    // next line eases it, so 0.5 at frame 11 becomes 0.75 and the panel sits a quarter of its
    // height above the stage.
    float t = frame < 24 ? (frame + 1) / 24.f : 1 - (frame - 23) / 24.f;
    t = 1 - (1 - t) * (1 - t);
    // The named container is the text box, which rests at half height; the panel rests at 0. Both
    // shift by the same amount.
    for (auto& c : clip.children()) c->setY((c->isContainer() && c->name() ? h_ / 2 : 0) - h_ * (1 - t));
  }

 private:
  float w_, h_;
  std::vector<ClipLabel> labels_;
};

}  // namespace

void GameLoadingEffect::onInit() {
  float sw = Game::stageWidth(), sh = Game::stageHeight();
  _curtainClip = Game::assets ? Game::assets->createClip("mc_loading") : nullptr;
  if (!_curtainClip) {
    log("curtain clip mc_loading missing; using a plain curtain");
    // As wide as the widest stage, so that centred it covers whatever size the stage takes.
    const float w = std::max(sw, static_cast<float>(engine::App::kMaxStageWidth));
    _curtainClip = std::make_shared<Clip>(std::make_shared<FallbackCurtain>(w, sh), 60, false);
  }
  _curtainClip->setLoop(false);
  addChild(_curtainClip);
  _clipWidth = _curtainClip->width();
  _curtainClip->setX(sw / 2 - _clipWidth / 2);
  _curtainClip->addEventListener(events::kComplete, [this](Event&) { onEnd(); });
  _bg = std::make_shared<Quad>(sw, sh, 0x000000);
  _bg->setAlpha(0);
  addChild(_bg);
  fillStage(_bg.get());
  _proTextBox = _curtainClip->childByName<Clip>("loadTxt");
  if (!_proTextBox) _proTextBox = dynamic_cast<Clip*>(_curtainClip->childByName("loadTxt"));
  if (_proTextBox) {
    _proText = _proTextBox->childByName<TextField>("txt");
    _proTextBox->setTouchable(false);
  }
  if (_proText) _proText->setTouchable(false);
  // The curtain starts covering as soon as it is set up, with no callback.
  reset();
}

void GameLoadingEffect::onStageResize() {
  ToolsRef::onStageResize();
  if (_curtainClip) _curtainClip->setX(Game::stageWidth() / 2 - _clipWidth / 2);
}

void GameLoadingEffect::setBlocking(bool on) {
  setTouchable(on);
  if (_bg) _bg->setTouchable(on);
}

void GameLoadingEffect::reset(std::function<void()> back) {
  setBlocking(true);
  // Replaces a callback still pending from an earlier reset, which then never runs.
  _onBack = std::move(back);
  if (_curtainClip) {
    _curtainClip->gotoAndStop(0);
    _curtainClip->gotoAndPlay("open");
  }
  if (parent()) parent()->setChildIndex(this, parent()->numChildren() - 1);
  if (_proText) _proText->setText("加载中");
}

void GameLoadingEffect::close(std::function<void()> closeFun) {
  // Stored before the checks: if close returns early, the callback waits for the next segment end,
  // where onEnd runs it ahead of _onBack.
  if (closeFun) _closeBack = std::move(closeFun);
  if (!isOpen()) return;
  // While covering for a change of screen, nothing placed meanwhile (a late loss card of the
  // level being left) may uncover the stage: the change's own screen uncovers it.
  if (_onBack) return;
  setBlocking(true);
  _curtainClip->gotoAndPlay("close");
  if (parent()) parent()->setChildIndex(this, parent()->numChildren() - 1);
}

void GameLoadingEffect::pro(double num) {
  // Rounded down, so 0.999 shows 99% and 100% appears only from 1 on.
  if (_proText) _proText->setText(std::to_string(static_cast<long long>(std::floor(num * 100))) + "%");
}

// True throughout the "open" segment, while it is still sliding too, so a curtain already closing
// is not started again by close.
bool GameLoadingEffect::isOpen() const { return _curtainClip && _curtainClip->currentLabel() == "open"; }

void GameLoadingEffect::onEnd() {
  // Holds the curtain through the callbacks, which may remove it.
  NodePtr keep = self();
  if (_closeBack) {
    auto cb = std::move(_closeBack);
    // Emptied before the call, so a callback stored by cb itself is not wiped afterwards.
    _closeBack = nullptr;
    cb();
  }
  if (_onBack) {
    auto cb = std::move(_onBack);
    _onBack = nullptr;
    cb();
  }
  setBlocking(false);
}
