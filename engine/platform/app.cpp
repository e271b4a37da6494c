/*
 * Runs the application in fixed steps and draws its stage on a device of any shape. The inject
 * functions only queue input; tick() delivers it, then runs services, stage frames and the juggler
 * in that order. render() is separate and compares the global change counter with the one it last
 * drew, so whatever alters the picture without touching a node has to call markChanged(). The
 * device size determines the stage width, which determines the viewport, and its unit gives the
 * raster scale; the constructor and setDeviceSize() both follow that chain.
 */
#include "engine/platform/app.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/log.h"
#include "engine/display/button.h"

namespace engine {

std::unique_ptr<App> makeSdlApp(const App::Options& options);  // sdl_app.cpp

namespace {
// Keeps the base class's empty platform functions and creates no renderer, so render() returns
// false and screenshot() an empty image.
class HeadlessApp : public App {
 public:
  explicit HeadlessApp(const Options& o) : App(o) {}
};
}  // namespace

std::unique_ptr<App> App::create(const Options& options) {
  if (options.mode == Mode::Headless && !options.gl) return std::unique_ptr<App>(new HeadlessApp(options));
  auto app = makeSdlApp(options);
  // Only headless mode falls back when the SDL app cannot be made; in window mode the null goes to
  // the caller.
  if (!app && options.mode == Mode::Headless) {
    logLine("no offscreen GL available; running headless without pixels");
    Options plain = options;
    plain.gl = false;
    return std::unique_ptr<App>(new HeadlessApp(plain));
  }
  return app;
}

App::App(const Options& options) : options_(options) {
  deviceW_ = std::max(1, options.width);
  deviceH_ = std::max(1, options.height);
  const int stageW = fittedStageWidth(deviceW_, deviceH_);
  viewport_ = viewportFor(deviceW_, deviceH_, stageW);
  stage_ = std::make_shared<Stage>(static_cast<float>(stageW), kStageHeight);
  stage_->setRasterScale(viewport_.unit());
}

App::~App() {
  // Runs while the juggler, hooks and other members still exist, since members are destroyed only
  // after this body.
  if (stage_) stage_->dispose();
  juggler_.purge();
}

int App::stageWidthFor(int w, int h) {
  if (w <= 0 || h <= 0) return static_cast<int>(kStageHeight);
  // (W - H) / (H / 795) + 795, cut to an integer; equals 795 W / H without the fraction.
  double v = (static_cast<double>(w) - h) / (h / static_cast<double>(kStageHeight)) + kStageHeight;
  // The small addition keeps a whole result that rounding left a hair short from losing a unit.
  // 1280 x 720 gives 1413.33, so 1413.
  return static_cast<int>(std::floor(v + 1e-9));
}

// 1000 x 1000 gives 795, raised to 1060; 3840 x 1080 gives 2826, lowered to 1855.
int App::fittedStageWidth(int w, int h) { return std::clamp(stageWidthFor(w, h), kMinStageWidth, kMaxStageWidth); }

App::Viewport App::viewportFor(int w, int h, int stageWidth) {
  w = std::max(1, w);
  h = std::max(1, h);
  // The tighter side sets the scale. A 1000 x 1000 device with a 1060 stage gets 1000 / 1060 =
  // 0.943, so the picture is 1000 x 750 with y = 125.
  const double unit = std::min(static_cast<double>(w) / std::max(1, stageWidth), h / static_cast<double>(kStageHeight));
  Viewport v;
  // Inside the range the stage fills the device (its width is cut to whole units, a pixel at most).
  v.width = std::min(w, static_cast<int>(std::lround(stageWidth * unit)));
  v.height = std::min(h, static_cast<int>(std::lround(kStageHeight * unit)));
  // Closes the gap left by cutting the stage width: at 2560 x 1440 the 1413 units cover 2559
  // pixels, and the viewport is widened to 2560.
  if (w - v.width <= static_cast<int>(std::ceil(unit))) v.width = w;
  v.x = (w - v.width) / 2;
  v.y = (h - v.height) / 2;
  return v;
}

Point App::deviceToStage(float px, float py) const {
  const float unit = viewport_.unit();
  return {(px - viewport_.x) / unit, (py - viewport_.y) / unit};
}

void App::fullScreenSize(int* w, int* h) const {
  *w = deviceW_;
  *h = deviceH_;
}

void App::setDeviceSize(int w, int h) {
  // An empty size would leave nothing to scale by, so the last usable layout stays.
  if (w <= 0 || h <= 0) return;
  if (w == deviceW_ && h == deviceH_) return;
  deviceW_ = w;
  deviceH_ = h;
  const int stageW = fittedStageWidth(w, h);
  viewport_ = viewportFor(w, h, stageW);
  // Viewport and scale are set before setStageSize(), whose resize event reaches the nodes at once
  // and must find the new values.
  stage_->setRasterScale(viewport_.unit());
  stage_->setStageSize(static_cast<float>(stageW), kStageHeight);
  // Needed even if the stage width stays the same: 1000 x 1000 and 900 x 900 both give 1060, but
  // the viewport differs.
  stage_->markChanged();
}

void App::injectTouch(int id, TouchPhase phase, float x, float y) {
  Input in{Input::Touch};
  in.id = id;
  in.phase = phase;
  in.x = x;
  in.y = y;
  queue_.push_back(std::move(in));
}

// Input is one record for every kind: id carries the key code here and the touch id above, flag
// the pressed state here and the active state in injectActivation().
void App::injectKey(int keyCode, bool down) {
  Input in{Input::Key};
  in.id = keyCode;
  in.flag = down;
  queue_.push_back(std::move(in));
}

void App::injectWheel(float dx, float dy) {
  Input in{Input::Wheel};
  in.x = dx;
  in.y = dy;
  queue_.push_back(std::move(in));
}

void App::injectAccelerometer(AccelReading r) {
  Input in{Input::Accel};
  in.x = r.x;
  in.y = r.y;
  in.z = r.z;
  queue_.push_back(std::move(in));
}

void App::injectText(std::string utf8) {
  Input in{Input::Text};
  in.text = std::move(utf8);
  queue_.push_back(std::move(in));
}

void App::injectActivation(bool active) {
  Input in{Input::Activation};
  in.flag = active;
  queue_.push_back(std::move(in));
}

void App::deliver(Input& in) {
  switch (in.kind) {
    case Input::Touch:
      stage_->handleTouch(in.id, in.phase, {in.x, in.y});
      break;
    case Input::Key: {
      // The stage goes first and onKey runs either way; it receives the stage's verdict in
      // prevented and may change it.
      bool prevented = stage_->handleKey(in.flag, in.id);
      if (onKey) onKey(in.id, in.flag, &prevented);
      break;
    }
    case Input::Wheel:
      stage_->handleWheel(in.x, in.y);
      break;
    case Input::Accel:
      if (onAccelerometer) onAccelerometer({in.x, in.y, in.z});
      break;
    case Input::Text:
      if (onTextInput) onTextInput(in.text);
      break;
    case Input::Activation:
      // A repeated state is dropped, so onActivation hears only real changes. active_ is set
      // before the hook, which can therefore rely on active().
      if (active_ == in.flag) break;
      active_ = in.flag;
      if (onActivation) onActivation(in.flag);
      if (active_) stage_->markChanged();
      break;
  }
}

namespace {
double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

void App::tick() {
  auto start = std::chrono::steady_clock::now();
  // Input that arrives while delivering (e.g. a handler injecting) waits for the next tick.
  size_t n = queue_.size();
  // The count is fixed up front, but a handler may itself call tick() and drain the queue, hence
  // the second test.
  for (size_t i = 0; i < n && !queue_.empty(); ++i) {
    // Taken out of the queue before delivery, so a handler that injects more cannot disturb the
    // entry in use.
    Input in = std::move(queue_.front());
    queue_.pop_front();
    deliver(in);
  }
  if (onServicesTurn) onServicesTurn();
  stage_->advanceFrames(kTickSeconds);
  juggler_.advanceTime(kTickSeconds);
  if (onTickEnd) onTickEnd();
  // Counted last: hooks running within the first tick still read 0 from ticks().
  ++ticks_;
  times_.updateMs = msSince(start);
}

bool App::render(bool force) {
  Renderer* r = renderer();
  if (!r || !active_) return false;
  uint64_t now = DisplayObject::changeCount();
  if (!force && now == drawnChange_) return false;
  // Comes before drawnChange_ is updated, so a failed attempt leaves the change pending for the
  // next call.
  if (!makeCurrent()) return false;
  auto start = std::chrono::steady_clock::now();
  // Holds the count read before drawing; a change made during the draw causes another one.
  drawnChange_ = now;
  stats_ = stage_->renderTo(*r, deviceW_, deviceH_,
                            {static_cast<float>(viewport_.x), static_cast<float>(viewport_.y),
                             static_cast<float>(viewport_.width), static_cast<float>(viewport_.height)},
                            overlay_.get());
  present();
  times_.drawMs = msSince(start);
  ++times_.framesDrawn;
  return true;
}

void App::setOverlay(NodePtr node) {
  overlay_ = std::move(node);
  stage_->markChanged();
}

void App::setPointer(std::optional<Point> stagePoint) {
  pointer_ = stagePoint;
  // updateCursor() skips the hit test while the change count is the same, which would miss a
  // pointer moving over a still scene.
  cursorChange_ = 0;  // look again even if nothing else changed
  updateCursor();
}

void App::updateCursor() {
  Cursor want = Cursor::Arrow;
  if (pointer_) {
    if (cursorChange_ == DisplayObject::changeCount()) return;  // nothing moved since the last look
    cursorChange_ = DisplayObject::changeCount();
    DisplayObject* hit = stage_->hitTest(*pointer_);
    bool tap = false;
    if (takesTap) {
      tap = takesTap(hit);
    } else {
      // The hit may be a label or picture inside a button, so its ancestors are searched too.
      for (DisplayObject* n = hit; n && !tap; n = n->parent()) tap = dynamic_cast<Button*>(n) != nullptr;
    }
    if (tap) want = Cursor::Hand;
  }
  if (want == cursor_) return;
  cursor_ = want;
  showCursor(want);
}

PixelImage App::screenshot() {
  Renderer* r = renderer();
  if (!r || !makeCurrent()) return {};
  auto target = Texture::blank(deviceW_, deviceH_, true);
  // What the device shows: the stage in its viewport, black bars round it when boxed.
  const bool whole = viewport_.width >= deviceW_ && viewport_.height >= deviceH_;
  const float unit = viewport_.unit();
  // When boxed, the frame is the whole device in stage units: 1000 x 1000 at 0.943 gives 1060 x
  // 1060, with the stage 132.5 down. The overlay is not drawn.
  const Point frame = whole ? Point{stage_->stageWidth(), stage_->stageHeight()} : Point{deviceW_ / unit, deviceH_ / unit};
  r->pushTarget(target, frame.x, frame.y, true, whole ? stage_->clearColor() : 0x000000FF);
  stage_->renderStage(*r, whole ? Point{0, 0} : Point{viewport_.x / unit, viewport_.y / unit}, frame);
  PixelImage img = r->readPixels(0, 0, deviceW_, deviceH_);
  r->popTarget();
  return img;
}

void App::contextReady() {
  // The renderer object outlives a context loss; only init() runs again. If that fails,
  // onContextRestored is not called.
  if (!renderer_) renderer_ = std::make_unique<Renderer>();
  if (!renderer_->init()) {
    logLine("renderer could not start; nothing will be drawn");
    return;
  }
  stage_->markChanged();
  if (onContextRestored) onContextRestored();
}

void App::simulateContextLoss() {
  if (!renderer_) return;
  // The renderer lets go first, then the game hears of the loss, and only then does contextReady()
  // rebuild and report the new context.
  renderer_->contextLost();
  if (onContextLost) onContextLost();
  if (makeCurrent()) contextReady();
}

}  // namespace engine
