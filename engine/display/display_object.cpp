/*
 * Implements the node that the rest of the display tree builds on: it turns stored transform
 * fields into matrices and bounds, sends events up the parent chain and composes render state on
 * the way down. Matrices are recomputed from the fields on request, so there is no cached copy to
 * invalidate. Changes that affect drawing bump a counter shared by all nodes through dirty().
 * renderSubtree() folds the node's state into its parent's, then draws directly or through an
 * offscreen blur.
 */
#include "engine/display/display_object.h"

#include <cmath>
#include <vector>

#include "engine/display/sprite.h"
#include "engine/display/stage.h"

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979323846f;

// Quads of a subtree are drawn to an offscreen target, blurred, then drawn as one picture.
void renderFiltered(DisplayObject& node, const RenderState& state, const BlurFilter& f);
}  // namespace

DisplayObject::DisplayObject() = default;
DisplayObject::~DisplayObject() = default;

// Comparing before writing keeps the shared change counter still when a caller assigns the same
// value again.
void DisplayObject::setX(float v) { if (x_ != v) { x_ = v; dirty(); } }
void DisplayObject::setY(float v) { if (y_ != v) { y_ = v; dirty(); } }
void DisplayObject::setPosition(float x, float y) { setX(x); setY(y); }
void DisplayObject::setScaleX(float v) { if (scaleX_ != v) { scaleX_ = v; dirty(); } }
void DisplayObject::setScaleY(float v) { if (scaleY_ != v) { scaleY_ = v; dirty(); } }
void DisplayObject::setScale(float v) { setScaleX(v); setScaleY(v); }
void DisplayObject::setSkewX(float v) { if (skewX_ != v) { skewX_ = v; dirty(); } }
void DisplayObject::setSkewY(float v) { if (skewY_ != v) { skewY_ = v; dirty(); } }
void DisplayObject::setPivotX(float v) { if (pivotX_ != v) { pivotX_ = v; dirty(); } }
void DisplayObject::setPivotY(float v) { if (pivotY_ != v) { pivotY_ = v; dirty(); } }
void DisplayObject::setPivot(float x, float y) { setPivotX(x); setPivotY(y); }

// Non-finite angles are dropped because fmod would turn them into NaN. fmod leaves a value between
// -2pi and 2pi, so one correction is enough: 3pi/2 becomes -pi/2.
void DisplayObject::setRotation(float r) {
  if (!std::isfinite(r)) return;
  r = std::fmod(r, 2 * kPi);
  if (r < -kPi) r += 2 * kPi;
  if (r > kPi) r -= 2 * kPi;
  if (rotation_ != r) { rotation_ = r; dirty(); }
}

void DisplayObject::setAlpha(float v) {
  v = std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f);
  if (alpha_ != v) { alpha_ = v; dirty(); }
}

void DisplayObject::setVisible(bool v) { if (visible_ != v) { visible_ = v; dirty(); } }
void DisplayObject::setBlendMode(BlendMode m) { if (blend_ != m) { blend_ = m; dirty(); } }

void DisplayObject::setColorOffset(float r, float g, float b) {
  if (offsetR_ == r && offsetG_ == g && offsetB_ == b) return;
  offsetR_ = r; offsetG_ = g; offsetB_ = b;
  dirty();
}

void DisplayObject::setFilter(std::optional<BlurFilter> f) {
  if (filter_ == f) return;
  filter_ = f;
  dirty();
}

void DisplayObject::alignPivotToCenter() {
  Rect b = getBounds(this);
  Point c = b.center();
  // Keep the node where it is on screen: move x/y by the pivot change in parent space.
  Matrix m = transformationMatrix();
  Point before = m.apply({pivotX_, pivotY_});
  Point after = m.apply(c);
  // With x 10, scale 2, pivot 0 and centre 5, before.x is 10 and after.x is 20, so x becomes 20
  // and the local origin still lands on 20 - 5 * 2 = 10.
  pivotX_ = c.x;
  pivotY_ = c.y;
  x_ += after.x - before.x;
  y_ += after.y - before.y;
  dirty();
}

DisplayObject* DisplayObject::root() const {
  const DisplayObject* n = this;
  while (n->parent_) n = n->parent_;
  return const_cast<DisplayObject*>(n);
}

Stage* DisplayObject::stage() const { return dynamic_cast<Stage*>(root()); }

void DisplayObject::removeFromParent(bool dispose) {
  if (parent_) parent_->removeChild(this, dispose);
  else if (dispose) this->dispose();
}

Matrix DisplayObject::transformationMatrix() const {
  Matrix m;
  if (skewX_ == 0 && skewY_ == 0) {
    float cs = rotation_ == 0 ? 1.f : std::cos(rotation_);
    float sn = rotation_ == 0 ? 0.f : std::sin(rotation_);
    m.a = scaleX_ * cs;
    m.b = scaleX_ * sn;
    m.c = -scaleY_ * sn;
    m.d = scaleY_ * cs;
  } else {
    m.a = scaleX_ * std::cos(skewY_ + rotation_);
    m.b = scaleX_ * std::sin(skewY_ + rotation_);
    m.c = -scaleY_ * std::sin(skewX_ + rotation_);
    m.d = scaleY_ * std::cos(skewX_ + rotation_);
  }
  // Chosen so that the pivot lands on (x, y): with x 100, pivotX 10, scaleX 2 and no rotation or
  // skew, tx is 80 and local 10 maps to 100.
  m.tx = x_ - pivotX_ * m.a - pivotY_ * m.c;
  m.ty = y_ - pivotX_ * m.b - pivotY_ * m.d;
  return m;
}

// Goes up to the root and back down into the target, so both nodes must be in the same tree. The
// root's own transform is in both products and cancels out; with a null target it stays in the
// result.
Matrix DisplayObject::transformationMatrixTo(const DisplayObject* target) const {
  if (target == this) return {};
  if (target == parent_ && parent_) return transformationMatrix();
  Matrix toRoot;
  for (const DisplayObject* n = this; n; n = n->parent_) toRoot = n->transformationMatrix() * toRoot;
  if (!target) return toRoot;
  Matrix targetToRoot;
  for (const DisplayObject* n = target; n; n = n->parent_) targetToRoot = n->transformationMatrix() * targetToRoot;
  return targetToRoot.inverted() * toRoot;
}

Point DisplayObject::localToGlobal(Point p) const { return transformationMatrixTo(nullptr).apply(p); }
Point DisplayObject::globalToLocal(Point p) const { return transformationMatrixTo(nullptr).inverted().apply(p); }

float DisplayObject::width() const { return getBounds(parent_).width; }
float DisplayObject::height() const { return getBounds(parent_).height; }

// For a 50-unit image at scaleX 3 the base is 50, so setWidth(100) gives scaleX 2. The field is
// swapped directly because measuring is not a visible change. A base of 0, as for an empty node,
// leaves the scale alone.
void DisplayObject::setWidth(float w) {
  // Scale relative to the unscaled width, as measured with scaleX = 1.
  float sx = scaleX_;
  scaleX_ = 1;
  float base = width();
  scaleX_ = sx;
  if (base != 0) setScaleX(w / base);
}

void DisplayObject::setHeight(float h) {
  float sy = scaleY_;
  scaleY_ = 1;
  float base = height();
  scaleY_ = sy;
  if (base != 0) setScaleY(h / base);
}

DisplayObject* DisplayObject::hitTest(Point local) {
  if (!shown() || !touchable_) return nullptr;
  return localBounds().contains(local) ? this : nullptr;
}

void DisplayObject::dispose() {
  disposed_ = true;
  removeEventListeners();
}

// The route is fixed before the first listener runs, so reparenting a node midway does not alter
// who hears the event.
void DisplayObject::dispatchEvent(Event& e) {
  if (!e.target) e.target = this;
  // Keep the chain alive: a listener may remove nodes from the tree.
  std::vector<NodePtr> chain;
  for (DisplayObject* n = this; n; n = e.bubbles ? n->parent_ : nullptr) {
    if (auto sp = n->weak_from_this().lock()) chain.push_back(std::move(sp));
    if (!e.bubbles) break;
  }
  if (chain.empty()) {  // not owned by a shared_ptr (e.g. on the stack): plain dispatch
    e.currentTarget = this;
    invokeListeners(e);
    return;
  }
  for (auto& n : chain) {
    e.currentTarget = n.get();
    n->invokeListeners(e);
    // Checked after all of a node's listeners have run, so stopPropagation() silences ancestors
    // but not other listeners on the same node.
    if (e.stopped) break;
  }
}

void DisplayObject::dispatchEventWith(std::string_view type, bool bubbles) {
  Event e;
  e.type = std::string(type);
  e.bubbles = bubbles;
  dispatchEvent(e);
}

void DisplayObject::renderSubtree(const RenderState& parent) {
  if (!shown() || alpha_ <= 0 || disposed_) return;
  if (scaleX_ == 0 || scaleY_ == 0) return;
  // Alpha multiplies and colour offsets add along the path: 0.5 under a parent at 0.5 draws at
  // 0.25. Auto keeps the inherited blend mode.
  RenderState s = parent;
  s.matrix = parent.matrix * transformationMatrix();
  s.alpha = parent.alpha * alpha_;
  s.offsetR += offsetR_;
  s.offsetG += offsetG_;
  s.offsetB += offsetB_;
  if (blend_ != BlendMode::Auto) s.blend = blend_;
  if (filter_ && s.renderer && s.renderer->ready() && (filter_->blurX > 0 || filter_->blurY > 0)) {
    renderFiltered(*this, s, *filter_);
    return;
  }
  render(s);
}

namespace {
void renderFiltered(DisplayObject& node, const RenderState& s, const BlurFilter& f) {
  Renderer& r = *s.renderer;
  // Bounds of the subtree in the current target's units, padded for the blur's spread.
  Rect own = node.getBounds(&node);
  Rect b = s.matrix.applyRect(own);
  // A blurX of 4 pads 10 units per side, so a width of 100 becomes 120, or 240 pixels at
  // rasterScale 2.
  float padX = f.blurX * 2 + 2, padY = f.blurY * 2 + 2;
  b = {std::floor(b.x - padX), std::floor(b.y - padY), std::ceil(b.width + 2 * padX), std::ceil(b.height + 2 * padY)};
  if (b.empty()) return;
  int pw = std::max(1, static_cast<int>(std::ceil(b.width * s.rasterScale)));
  int ph = std::max(1, static_cast<int>(std::ceil(b.height * s.rasterScale)));
  const int kMax = 4096;
  if (pw > kMax || ph > kMax) {  // too big to filter: draw plainly
    node.render(s);
    return;
  }
  auto target = Texture::blank(pw, ph, true);
  r.pushTarget(target, b.width, b.height, true, 0);
  RenderState inner = s;
  Matrix shift;
  shift.tx = -b.x;
  shift.ty = -b.y;
  inner.matrix = shift * s.matrix;
  // Group alpha waits for the final quad; applying it here too would count it twice and let
  // overlapping children show through each other. Colour offsets do the opposite: they stay in the
  // inner state and are not set on the final quad.
  inner.alpha = 1;
  node.render(inner);
  r.popTarget();
  TexturePtr blurred = r.blur(target, f.blurX * s.rasterScale, f.blurY * s.rasterScale);
  if (!blurred) blurred = target;
  QuadStyle style;
  style.alpha = s.alpha;
  style.blend = s.blend == BlendMode::Auto ? BlendMode::Normal : s.blend;
  Matrix m;
  r.drawQuad(blurred.get(), m, b, {0, 0, static_cast<float>(pw), static_cast<float>(ph)}, style);
}
}  // namespace

}  // namespace engine
