// The application shell: stage, animation clock, renderer and the fixed 60-tick loop, over a
// window (SDL) or headless. Input from the platform or from tests goes through one queue and
// is delivered at the start of the next tick.
//   auto app = App::create({.mode = App::Mode::Headless});
//   app->stage().addChild(scene);
//   app->injectTouch(0, TouchPhase::Began, 100, 200);
//   app->tick();                     // exactly 1/60 s of logic
//   app->run();                      // window mode: until the window closes
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/anim/juggler.h"
#include "engine/display/stage.h"
#include "engine/render/renderer.h"

namespace engine {

struct AccelReading {
  float x = 0, y = 0, z = 0;  // in g
};

class App {
 public:
  enum class Mode { Window, Headless };
  struct Options {
    Mode mode = Mode::Window;
    int width = 1280;   // window size, or the simulated device size when headless
    int height = 720;
    bool gl = true;     // headless: offscreen GL for pixels; false: no GL at all
    bool fullscreen = false;
    std::string title = "Tovu";
  };
  static constexpr double kTickSeconds = 1.0 / 60;
  static constexpr float kStageHeight = 795;

  // Returns null (with a log line) only when a window was asked for and none can be made.
  static std::unique_ptr<App> create(const Options& options);
  virtual ~App();

  Stage& stage() { return *stage_; }
  const std::shared_ptr<Stage>& stagePtr() const { return stage_; }
  Juggler& juggler() { return juggler_; }
  Renderer* renderer() { return renderer_ && renderer_->ready() ? renderer_.get() : nullptr; }
  Mode mode() const { return options_.mode; }

  // Logical stage width for a device of W x H pixels: floor(795 * W / H).
  static int stageWidthFor(int deviceWidth, int deviceHeight);
  // The screens are laid out for 4:3 (1060) to 21:9 (1855) stages. A device outside that range
  // gets the nearest of the two, letterboxed or pillarboxed in black, never a clipped stage.
  static constexpr int kMinStageWidth = 1060;
  static constexpr int kMaxStageWidth = 1855;
  static int fittedStageWidth(int deviceWidth, int deviceHeight);
  // Where a stage of stageWidth x 795 units is drawn on a W x H device: centred, as large as fits.
  struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
    float unit() const { return height / kStageHeight; }  // device pixels per stage unit
    bool operator==(const Viewport&) const = default;
  };
  static Viewport viewportFor(int deviceWidth, int deviceHeight, int stageWidth);
  int deviceWidth() const { return deviceW_; }
  int deviceHeight() const { return deviceH_; }
  const Viewport& viewport() const { return viewport_; }
  // Device pixels -> stage units (a point in a black bar lies outside the stage).
  Point deviceToStage(float px, float py) const;
  // The display's full-screen size in pixels (0 x 0 when unknown).
  virtual void fullScreenSize(int* w, int* h) const;
  // Resizes the device (headless) or reacts to a window resize: recomputes the stage, whose
  // resize event then reaches every node on it before this returns.
  void setDeviceSize(int w, int h);
  // Window mode: handles the platform's pending events (window size, input) now. The main loop
  // does this itself; tests call it after pushing platform events.
  virtual void pumpEvents() {}

  // Hooks the game sets. Input-phase hooks run at the start of a tick, in arrival order.
  std::function<void(bool active)> onActivation;
  std::function<void(int keyCode, bool down, bool* preventDefault)> onKey;  // after stage listeners
  std::function<void(const AccelReading&)> onAccelerometer;
  std::function<void(const std::string&)> onTextInput;
  std::function<void()> onServicesTurn;  // after input, before frame work
  std::function<void()> onContextLost;
  std::function<void()> onContextRestored;  // a new GL context exists (also the first time)
  std::function<void()> onTickEnd;          // after the clock advanced

  // Input (thread: main). Touch coordinates in stage units.
  void injectTouch(int id, TouchPhase phase, float x, float y);
  void injectKey(int keyCode, bool down);
  // Mouse wheel steps (x to the right, y away from the user); a wheel event on the stage.
  void injectWheel(float dx, float dy);
  void injectAccelerometer(AccelReading r);
  void injectText(std::string utf8);
  void injectActivation(bool active);

  // One logic step: queued input, services, frame work on the stage, then the clock.
  void tick();
  uint64_t ticks() const { return ticks_; }
  bool active() const { return active_; }

  // Draws when something changed since the last draw (or `force`); true when it drew.
  bool render(bool force = false);
  const FrameStats& lastStats() const { return stats_; }
  // Renders the stage offscreen at device size and reads it back (empty without GL).
  PixelImage screenshot();
  // Drops the GL context's objects and rebuilds them, as after a real context loss.
  void simulateContextLoss();

  // Starts or stops the platform's typed-text delivery (on-screen keyboard on devices).
  virtual void setTextInputActive(bool on) {}
  // Window mode: the picture the desktop shows for the window (task bar, switcher).
  virtual void setWindowIcon(const PixelImage& picture) {}

  // Window mode: runs until quit() or the window closes. Headless: returns at once.
  virtual void run() {}
  void quit() { quit_ = true; }
  bool quitRequested() const { return quit_; }
  bool statsOverlay() const { return statsOverlay_; }
  void toggleStatsOverlay() { statsOverlay_ = !statsOverlay_; stage_->markChanged(); }

  // CPU time of the last tick and the last draw, and the frames drawn so far.
  struct FrameTimes {
    double updateMs = 0, drawMs = 0;
    uint64_t framesDrawn = 0;
  };
  const FrameTimes& frameTimes() const { return times_; }
  // A node drawn over the stage after it (not on the stage: never hit, not in lastStats()).
  void setOverlay(NodePtr node);

  // The pointer cursor: a hand over what takes a tap (by `takesTap`, given the node the
  // pointer is over; without it, buttons), the arrow elsewhere.
  enum class Cursor { Arrow, Hand };
  std::function<bool(const DisplayObject* hit)> takesTap;
  // Where a hovering pointer is, in stage units (none: not over the window).
  void setPointer(std::optional<Point> stagePoint);
  Cursor cursor() const { return cursor_; }
  // Looks again at what is under the pointer (after ticks: the scene may have moved).
  void updateCursor();

 protected:
  explicit App(const Options& options);
  // Brings up GL objects after a context was made current; fires onContextRestored.
  void contextReady();
  virtual void present() {}
  virtual bool makeCurrent() { return true; }
  virtual void showCursor(Cursor) {}
  Options options_;
  std::unique_ptr<Renderer> renderer_;
  bool quit_ = false;

 private:
  struct Input {
    enum Kind { Touch, Key, Accel, Text, Activation, Wheel } kind;
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    float x = 0, y = 0, z = 0;
    bool flag = false;
    std::string text;
  };
  void deliver(Input& in);
  std::shared_ptr<Stage> stage_;
  Juggler juggler_;
  std::deque<Input> queue_;
  int deviceW_ = 0, deviceH_ = 0;
  Viewport viewport_;
  uint64_t ticks_ = 0;
  uint64_t drawnChange_ = 0;
  bool active_ = true;
  bool statsOverlay_ = false;
  FrameStats stats_;
  FrameTimes times_;
  NodePtr overlay_;
  std::optional<Point> pointer_;
  uint64_t cursorChange_ = 0;
  Cursor cursor_ = Cursor::Arrow;
};

}  // namespace engine
