// LevelRef: the win and loss outcomes, the outcome overlay and screenshots of the level.
#include <algorithm>
#include <cmath>

#include "game/Game.h"
#include "game/LevelRef.h"
#include "game/utils/DialogBox.h"
#include "game/utils/GameRandom.h"
#include "game/utils/TovuSDKConfig.h"
#include "game/view/Placeholder.h"
#include "log.h"

using namespace engine;

namespace {

constexpr int kMaxShotSide = 4096;
constexpr float kShotBottom = 640;  // the clamp line of a window's top edge

// Settles one side of a picture: -1 takes the fallback, 1 to 4096 passes unchanged, and the rest
// is clamped with a log line, so 0 becomes 1 and 5000 becomes 4096.
int usableSide(int v, int fallback, const char* which) {
  if (v == -1) return fallback;
  if (v >= 1 && v <= kMaxShotSide) return v;
  int fixed = std::clamp(v, 1, kMaxShotSide);
  log("截图", which, v, "无效，改为", fixed);
  return fixed;
}

}  // namespace

// ---- outcomes -------------------------------------------------------------------------------

void LevelRef::gameOver(const std::string& message) {
  log("调用GameOver");
  if (!_gameState.empty()) return;  // the first outcome of the level counts
  // Set before the outside calls below, so an outcome raised from within them finds the level
  // already decided.
  _gameState = "gameOver";
  _gameMessage = message;
  TovuSDKConfig::gameOver(levelTag());
  Game::_loseTimes += 1;
  // No answer, an empty one or "0" means every third loss; a text that is no number, never.
  std::optional<double> n = TovuSDKConfig::toNumber(TovuSDKConfig::getOnlineString("loseHz", std::string("1")));
  if (n && *n == 0) n = 3;
  // With "3", the first two losses only count; the third sets the count back to 0 and shows the
  // ad. The count belongs to Game, so it carries on from level to level.
  if (n && Game::_loseTimes == *n) {
    Game::_loseTimes = 0;
    TovuSDKConfig::showAd();
  }
}

// Shares _gameState with gameOver, so whichever outcome comes first shuts out the other.
void LevelRef::gameWin(const std::string& message) {
  if (!_gameState.empty()) return;
  _gameState = "gameWin";
  _gameMessage = message;
  Game::markLevelPassed(levelTag());  // a win bought with gold counts too
  TovuSDKConfig::gameWin(levelTag());
}

// Only puts up the overlay; it neither reads nor sets _gameState, which gameOver and gameWin keep.
void LevelRef::gameOverBase(const std::string& message) {
  log("GameOver");
  putUpOutcome(message, "gameOver");
}

void LevelRef::gameWinBase(const std::string& message) {
  log("GameWin");
  putUpOutcome(message, "gameWin");
}

void LevelRef::putUpOutcome(const std::string& message, const char* tag) {
  removeAllTimeout();  // pending script steps and delayed sounds never run
  const ClassInfo* cls = ClassInfo::find("game.view.GameOverLayer");
  if (!cls) {
    log("没有GameOverLayer，用替代画面");
    cls = screenClass("game.view.GameOverLayer", true);
  }
  // The card gets the message first and the tag second. The tag is wrapped as std::string because
  // std::any keeps the exact type, and a bare const char* could not be read back as a string.
  std::shared_ptr<ToolsRef> card = Game::pushClassNode(cls, DataList{std::any(message), std::any(std::string(tag))});
  if (!card) {
    log("结算画面", tag, "无法显示");
    return;
  }
  align(card.get());
}

// ---- screenshots ----------------------------------------------------------------------------

Rect LevelRef::screenshotWindow(DisplayObject* node, double x, double y, int width, int height) const {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  Point o{static_cast<float>(x), static_cast<float>(y)};
  // With a node, x and y are offsets from the centre of its bounds. The window is first centred on
  // the node's own origin, then moved by the gap between that origin and the bounds' centre: a
  // node at (300, 200) whose bounds centre on (300, 150) moves it up by 50.
  if (node) {
    Rect b = node->getBounds(node->parent());
    float cx = std::trunc(b.x + b.width / 2), cy = std::trunc(b.y + b.height / 2);
    Point p = node->localToGlobal({-w / 2 + o.x, -h / 2 + o.y});
    o = {p.x + cx - node->x(), p.y + cy - node->y()};
  }
  // Only the bottom and right edges are held in: a window 400 high asked for at y 300 moves up to
  // 240. One wider than the stage gets a negative x.
  if (o.y > kShotBottom - h) o.y = kShotBottom - h;
  if (o.x > Game::stageWidth() - w) o.x = Game::stageWidth() - w;
  return {o.x, o.y, w, h};
}

TexturePtr LevelRef::screenshots(DisplayObject* node, double x, double y, int width, int height, double delaySpan) {
  if (!onStage() && !parent()) return nullptr;
  // A delayed picture is only booked here: the caller gets null at once, and the timer calls back
  // with a delay of 0, which takes the direct path below.
  if (delaySpan != 0) {
    PictureRequest r;
    if (node) r.node = node->weak_from_this();
    // An expired weak pointer and one never set look the same, so this flag tells a lost node from
    // a request made without one.
    r.hasNode = node != nullptr;
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
    // Kept so that createScreenhotsImage can take the picture itself if it is asked before the
    // timer fires.
    _pictures = r;
    double wait = GameRandom::unit() * delaySpan;
    if (!std::isfinite(wait) || wait < 0) wait = 0;
    setTimeout(wait, [this, r] {
      NodePtr n = r.node.lock();
      if (r.hasNode && !n) return;  // the node is gone: nothing to frame
      screenshots(n.get(), r.x, r.y, r.width, r.height, 0);
    });
    return nullptr;
  }
  width = usableSide(width, SW, "宽度");
  height = usableSide(height, SH, "高度");
  Rect window = screenshotWindow(node, x, y, width, height);
  // Labels are hidden just for the draw. The list holds only those that were visible, so labels
  // the level had hidden itself stay hidden afterwards.
  std::vector<DisplayObject*> hidden = hideLabels();
  TexturePtr tex = drawWindow(window);
  for (DisplayObject* n : hidden) n->setVisible(true);
  // A picture of a node replaces the one createScreenhotsImage uses; a picture without a node is
  // added to renders instead.
  if (node) _screenshot = tex;
  else renders.push_back(tex);
  return tex;
}

std::vector<DisplayObject*> LevelRef::hideLabels() {
  std::vector<DisplayObject*> hidden;
  auto hide = [&](DisplayObject* n) {
    if (!n || !n->visible()) return;
    n->setVisible(false);
    hidden.push_back(n);
  };
  for (const auto& tag : _names) hide(tag.get());
  for (const auto& n : _frameSprites)
    if (dynamic_cast<DialogBox*>(n.get())) hide(n.get());
  hide(_gameKey.get());
  return hidden;
}

TexturePtr LevelRef::drawWindow(const Rect& window) {
  const int w = static_cast<int>(window.width), h = static_cast<int>(window.height);
  TexturePtr tex = Texture::blank(w, h, true);
  Renderer* r = Game::app ? Game::app->renderer() : nullptr;
  if (!r) return tex;  // no GPU: an empty picture of the right size
  r->pushTarget(tex, window.width, window.height, true, 0);
  RenderState s;
  s.renderer = r;
  Matrix shift;
  // Moves the window's corner to the texture's origin: for a window at (100, 50), the stage point
  // (130, 70) lands on (30, 20).
  shift.tx = -window.x;
  shift.ty = -window.y;
  s.matrix = shift * (parent() ? parent()->transformationMatrixTo(nullptr) : Matrix{});
  renderSubtree(s);
  // Pairs with pushTarget; without it, later drawing would still go into this texture.
  r->popTarget();
  return tex;
}

std::shared_ptr<Image> LevelRef::createScreenhotsImage() {
  if (!_screenshot && _pictures) {
    PictureRequest r = *_pictures;
    NodePtr n = r.node.lock();
    if (!r.hasNode || n) screenshots(n.get(), r.x, r.y, r.width, r.height, 0);
  }
  if (!_screenshot) return nullptr;
  return std::make_shared<Image>(TextureRegion::whole(_screenshot));
}

// Pictures the level twice. The first picture is shown inside the level at quarter scale with the
// blur filter on, and the second captures that result, so a 960 by 640 stage gives a 240 by 160
// texture. The image then moves above the level and fades in over half a second.
void LevelRef::blur() {
  const int sw = static_cast<int>(Game::stageWidth()), sh = static_cast<int>(Game::stageHeight());
  TexturePtr whole = screenshots(nullptr, 0, 0, sw, sh, 0);
  if (!whole) return;
  auto img = std::make_shared<Image>(TextureRegion::whole(whole));
  img->setScale(0.25f);
  addChild(img);
  img->setFilter(BlurFilter{1, 1});
  // The small image sits at the level's origin, so that point on the stage is the corner of the
  // second picture.
  Point corner = localToGlobal({0, 0});
  TexturePtr small = screenshots(nullptr, corner.x, corner.y, std::max(1, static_cast<int>(img->width())),
                                 std::max(1, static_cast<int>(img->height())), 0);
  if (!small) return;
  img->setRegion(TextureRegion::whole(small));
  img->setScale(1);
  img->setPivot(img->region().width() / 2, img->region().height() / 2);
  img->setAlpha(0);
  ownTween(animate(img, 0.5, {{"alpha", 1}}));
  if (Sprite* p = parent()) {
    p->addChildAt(img, p->childIndex(this) + 1);
    align(img.get());
  }
}
