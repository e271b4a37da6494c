/*
 * Turns touches on four images and arrow key events into short texts for one callback. onInit()
 * builds the keys and subscribes to its own touches and to the stage's key events; onTouch() and
 * onKey() translate them, and both report through send(), which stays silent once onRemove() has
 * cleared _listening. _key holds the horizontal key under the finger, which is how a slide onto
 * the other key is recognised. Keyboard input changes neither _key nor the highlights.
 */
#include "game/utils/GameVirtualKey.h"

#include <cmath>
#include <numbers>

#include "engine/display/stage.h"
#include "engine/platform/keys.h"
#include "engine/render/texture.h"
#include "game/Game.h"
#include "log.h"

using namespace engine;

namespace {

// A right-pointing white triangle on a dark disc, for when the key picture is missing.
TextureRegion drawnKey() {
  const int n = 96;
  // Centre and radius in one: 47.5 for 96 pixels, so the disc just touches the picture's edges.
  const float c = (n - 1) / 2.f;
  PixelImage img;
  img.width = img.height = n;
  img.rgba.assign(static_cast<size_t>(n) * n * 4, 0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Measured from the centre, the arrow's half height shrinks from 0.48c at dx = -0.35c to 0
      // at the tip, dx = 0.45c.
      float dx = x - c, dy = y - c;
      // Skipped pixels keep the zero fill and stay fully transparent.
      if (dx * dx + dy * dy > c * c) continue;
      // The tip is at the right; the triangle narrows towards it.
      bool tri = dx >= -0.35f * c && dx <= 0.45f * c && std::fabs(dy) <= (0.45f * c - dx) * 0.6f;
      uint8_t* p = img.row(y) + x * 4;
      p[0] = p[1] = p[2] = tri ? 255 : 40;
      p[3] = 255;
    }
  return TextureRegion::whole(Texture::fromImage(std::move(img)));
}

}  // namespace

GameVirtualKey::GameVirtualKey(KeyBack onBack) : _onBack(std::move(onBack)) {}

// Without the picture, the first key draws the substitute and the others reuse it through _drawn,
// so the log line is not repeated for each key.
std::shared_ptr<Image> GameVirtualKey::makeKey(const char* name, float degrees) {
  std::shared_ptr<Image> key = Game::assets ? Game::assets->createImage("img_xunijian") : nullptr;
  if (!key) {
    if (!_drawn.valid()) {
      log("GameVirtualKey: no image img_xunijian, drawing the keys");
      _drawn = drawnKey();
    }
    key = std::make_shared<Image>(_drawn);
  }
  // onTouch() and hasName() tell the keys apart by this name, so it must match the texts used
  // there.
  key->setName(std::string(name));
  addChild(key);
  key->setRotation(static_cast<float>(degrees * std::numbers::pi / 180));
  return key;
}

void GameVirtualKey::onStageResize() {
  ToolsRef::onStageResize();
  const float sw = Game::stageWidth();
  // Shifts by the change in width: from 800 to 900 moves both keys 100 to the right. Before
  // onInit() the pointers are null and nothing moves.
  for (Image* key : {up.get(), down.get()})
    if (key) key->setX(key->x() + sw - _placedWidth);
  _placedWidth = sw;
}

void GameVirtualKey::onInit() {
  // A second pass would add another set of keys and listeners.
  if (_initDone) return;
  _initDone = true;
  left = makeKey("left", 180);
  right = makeKey("right", 0);
  up = makeKey("up", -90);
  down = makeKey("down", 90);  // on top of "up": a tap on that spot hits "down"
  const float sw = Game::stageWidth(), sh = Game::stageHeight();
  // Half the key's size is added because the pivot later moves to the picture's middle: a key 96
  // wide placed at 50 is centred at x = 98.
  auto place = [&](Image& key, float fromLeft) {
    float w = key.width(), h = key.height();
    align(&key, fromLeft + w * 0.5, std::nullopt, sh - 140 + h * 0.5);
  };
  place(*left, 50);
  place(*right, 180);
  place(*up, sw - 150);
  place(*down, sw - 150);
  _placedWidth = sw;
  // The points above become the keys' centres: the pivot moves, the position stays.
  for (Image* key : {left.get(), right.get(), up.get(), down.get()})
    key->setPivot(key->region().width() / 2, key->region().height() / 2);
  clear();

  _listening = true;
  // A strong pointer captured here would let the listeners keep this node alive.
  std::weak_ptr<DisplayObject> weak = weak_from_this();
  addEventListener(events::kTouch, [weak](Event& e) {
    if (auto me = weak.lock()) static_cast<GameVirtualKey*>(me.get())->onTouch(e);
  });
  if (Stage* st = stage()) {
    // The stage is remembered so that onRemove() can unsubscribe from the same one, using the two
    // listener ids.
    _keyStage = st->weak_from_this();
    _downId = st->addEventListener(events::kKeyDown, [weak](Event& e) {
      if (auto me = weak.lock()) static_cast<GameVirtualKey*>(me.get())->onKey(e.keyCode, true);
    });
    _upId = st->addEventListener(events::kKeyUp, [weak](Event& e) {
      if (auto me = weak.lock()) static_cast<GameVirtualKey*>(me.get())->onKey(e.keyCode, false);
    });
  }
}

void GameVirtualKey::onRemove() {
  _listening = false;
  if (auto st = _keyStage.lock()) {
    st->removeEventListener(events::kKeyDown, _downId);
    st->removeEventListener(events::kKeyUp, _upId);
  }
  _keyStage.reset();
  ToolsRef::onRemove();
}

Image* GameVirtualKey::keyByName(const std::string& name) const {
  if (name == "left") return left.get();
  if (name == "right") return right.get();
  if (name == "up") return up.get();
  if (name == "down") return down.get();
  return nullptr;
}

void GameVirtualKey::selectBtn(const std::string& key, bool selected) {
  Image* k = keyByName(key);
  if (!k) return;
  k->setScale(selected ? 1.2f : 1.f);
  k->setAlpha(selected ? 1.f : 0.5f);
}

void GameVirtualKey::clear() {
  for (const char* k : {"left", "right", "up", "down"}) selectBtn(k, false);
}

void GameVirtualKey::send(const std::string& key) {
  if (!_listening || !_onBack) return;
  KeyBack back = _onBack;  // the callback may replace or remove the keys
  back(key);
}

void GameVirtualKey::onTouch(Event& e) {
  const Touch* t = e.touch;
  if (!t || !t->target || !t->target->name()) return;
  // The callback run by send() may drop the last outside owner, yet selectBtn() still needs this
  // object afterwards.
  NodePtr keep = self();
  const std::string name = *t->target->name();
  if (name == "left" || name == "right") {
    if (t->phase == TouchPhase::Began) {
      _key = name;
      send(name);
      selectBtn(name, true);
    } else if (t->phase == TouchPhase::Moved && _key != "none") {
      // The node under the finger decides, not the touch's target. With _key "left" and the finger
      // over "right", "right" is sent once; then _key is "right" and further moves there look for
      // "left".
      DisplayObject* under = hitTest(globalToLocal(t->global));
      std::string other = _key == "left" ? "right" : "left";
      if (under && under->hasName(other)) {
        std::string previous = _key;
        _key = other;
        send(other);
        selectBtn(other, true);
        selectBtn(previous, false);
      }
    } else if (t->phase == TouchPhase::Ended) {
      _key = "none";
      send("moved");
      selectBtn("left", false);
      selectBtn("right", false);
    }
  } else if (name == "up" || name == "down") {
    if (t->phase == TouchPhase::Began) {
      send(name);
      selectBtn(name, true);
    } else if (t->phase == TouchPhase::Ended) {
      send(name + "_out");
      selectBtn("up", false);
      selectBtn("down", false);
    }
  }
}

void GameVirtualKey::onKey(int keyCode, bool down) {
  NodePtr keep = self();
  if (down) {
    switch (keyCode) {
      case keys::kLeft: send("left"); break;
      case keys::kUp: send("up"); break;
      case keys::kRight: send("right"); break;
      case keys::kDown: send("down"); break;
      default: break;
    }
  } else if (keyCode == keys::kLeft || keyCode == keys::kRight) {
    send("moved");
  }
}
