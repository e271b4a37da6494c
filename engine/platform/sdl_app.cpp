// SDL2 backend: a window with a GLES2-level context (or a hidden one on the offscreen video
// driver for headless runs with pixels), mouse and fingers as touches, keys, focus as
// activation, and the fixed-step loop.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/app.h"
#include "engine/platform/display_check.h"
#include "engine/platform/keys.h"

namespace engine {

namespace {

// The mouse owns touch id 0. Finger ids count up from nextFinger_, which starts at 1, so the two
// can't collide.
constexpr int kMouseTouchId = 0;

// Keys without a case, a letter or a digit keep SDL's own code, so scripts can still test for
// them.
int translateKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_LEFT: return keys::kLeft;
    case SDLK_UP: return keys::kUp;
    case SDLK_RIGHT: return keys::kRight;
    case SDLK_DOWN: return keys::kDown;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return keys::kBack;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return keys::kEnter;
    case SDLK_SPACE: return keys::kSpace;
    case SDLK_BACKSPACE: return keys::kBackspace;
    default: break;
  }
  // SDL letter keycodes are lower-case ASCII: SDLK_d is 100, SDLK_a is 97, so D becomes 65 + 3 =
  // 68.
  if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
  if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
  return static_cast<int>(k);
}

// Use goes through makeSdlApp: start() builds window, context and renderer, then run() alternates
// event pumping, fixed ticks and drawing until a quit is requested. SDL events reach the base
// class through its inject and set calls, with positions converted by toStage() first.
class SdlApp : public App {
 public:
  explicit SdlApp(const Options& o) : App(o) {}
  // The order matters: the renderer's destructor makes GL calls, so it goes while the context
  // still exists, and the context goes before its window. Null checks let this also tidy up after
  // a start() that stopped halfway.
  ~SdlApp() override {
    renderer_.reset();
    for (SDL_Cursor*& c : cursors_)
      if (c) SDL_FreeCursor(c);
    if (sensor_) SDL_SensorClose(sensor_);
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_SENSOR);
  }

  // Returns false at the first step that can't be done and leaves what was already made to the
  // destructor.
  bool start() {
    bool headless = options_.mode == Mode::Headless;
    // A driver chosen in the environment wins over the offscreen default.
    if (headless && !std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (!headless)
      if (const char* drivers = windowVideoDrivers()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
    // A window's failure is told once, by whoever asked for the window (windowProblem()).
    auto fail = [headless](const char* what) {
      // The SDL error text is taken at once, since a later SDL call may replace it.
      std::string why = std::string(what) + ": " + SDL_GetError();
      if (headless) logLine(why);
      else noteWindowProblem(why);
      return false;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("SDL video could not start");
    // A missing sensor subsystem isn't a failure; the app then runs without accelerometer input.
    if (!headless && SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) openAccelerometer();
    // SDL reads these attributes when the window and context are created, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    if (!headless) {
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (headless) flags |= SDL_WINDOW_HIDDEN;
    else flags |= SDL_WINDOW_RESIZABLE | (options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options_.width, options_.height, flags);
    if (!window_ && !headless) {  // no multisampling on this display: try without
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
      SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
      window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 options_.width, options_.height, flags);
    }
    if (!window_) return fail("window could not be created");
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) return fail("GL context could not be created");
    SDL_GL_MakeCurrent(window_, context_);
    // With interval 1 the buffer swap waits for the display's refresh, which paces run() on the
    // passes that draw.
    if (!headless) SDL_GL_SetSwapInterval(1);
    // Two sizes are kept apart: window units, in which mouse events arrive, and drawable pixels.
    // On a 2x display an 800-unit window has a 1600-pixel drawable.
    SDL_GetWindowSize(window_, &windowW_, &windowH_);
    if (!headless) {
      int w = 0, h = 0;
      SDL_GL_GetDrawableSize(window_, &w, &h);
      setDeviceSize(w, h);
    }
    // Typed text only flows while a text box has focus (setTextInputActive).
    SDL_StopTextInput();
    contextReady();
    // Without a renderer the window is of no use, so that counts as a failed start too.
    return renderer() != nullptr;
  }

  void fullScreenSize(int* w, int* h) const override {
    SDL_DisplayMode mode;
    // SDL returns a negative index on failure; the max() below turns that into display 0.
    int index = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (options_.mode == Mode::Window && SDL_GetDesktopDisplayMode(std::max(0, index), &mode) == 0) {
      *w = mode.w;
      *h = mode.h;
      return;
    }
    App::fullScreenSize(w, h);
  }

  void pumpEvents() override { pump(); }

  void setTextInputActive(bool on) override {
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
  }

  // Does nothing without a window, without a picture, or outside window mode.
  void setWindowIcon(const PixelImage& picture) override {
    if (!window_ || picture.empty() || options_.mode != Mode::Window) return;
    // Works on a copy because SDL wants straight alpha while the picture may be premultiplied. A
    // channel of 64 at alpha 128 becomes 64 * 255 / 128 = 127. Alpha 0 is skipped, which also
    // avoids dividing by zero, and 255 needs no change.
    std::vector<uint8_t> straight = picture.rgba;
    if (picture.premultiplied)
      for (size_t i = 0; i + 3 < straight.size(); i += 4)
        if (uint8_t a = straight[i + 3]; a != 0 && a != 255)
          for (int c = 0; c < 3; ++c) straight[i + c] = static_cast<uint8_t>(std::min(255, straight[i + c] * 255 / a));
    // The surface points into the vector's memory instead of copying it, so the vector must
    // outlive the surface.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(straight.data(), picture.width, picture.height, 32,
                                                        picture.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return;
    SDL_SetWindowIcon(window_, s);  // SDL keeps its own copy
    SDL_FreeSurface(s);
  }

  // Real time collects in acc and is spent in whole ticks. After a 40 ms pass two ticks run (about
  // 33.3 ms) and the remaining 6.7 ms carry over to the next pass. Headless mode returns at once,
  // leaving its caller to drive the app.
  void run() override {
    if (options_.mode == Mode::Headless) return;
    Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    double acc = 0;
    while (!quitRequested()) {
      pumpEvents();
      Uint64 now = SDL_GetPerformanceCounter();
      acc += static_cast<double>(now - last) / freq;
      last = now;
      // Logic at exactly 60 ticks per second; after a long stall, drop time rather than spiral.
      if (acc > 0.25) acc = 0.25;
      // With acc capped at a quarter of a second, one pass runs 15 ticks at the most.
      while (acc >= kTickSeconds) {
        tick();
        acc -= kTickSeconds;
      }
      updateCursor();
      // An inactive app keeps ticking but isn't drawn.
      bool drew = active() && render();
      if (!drew) {
        // Nothing was drawn, so no swap held the loop back; sleep until the next tick is due
        // instead of spinning. Half a millisecond is taken off against oversleeping: a 10 ms wait
        // asks for 9.5, cut to 9. Waits of 1 ms or less are not slept.
        double wait = kTickSeconds - acc;
        if (wait > 0.001) SDL_Delay(static_cast<Uint32>(std::max(1.0, wait * 1000 - 0.5)));
      }
    }
  }


 protected:
  // A cursor that can't be created stays null, so the current one remains and the next call tries
  // again.
  void showCursor(Cursor c) override {
    SDL_Cursor*& made = cursors_[c == Cursor::Hand ? 1 : 0];
    if (!made) made = SDL_CreateSystemCursor(c == Cursor::Hand ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
    if (made) SDL_SetCursor(made);
  }
  bool makeCurrent() override { return context_ && SDL_GL_MakeCurrent(window_, context_) == 0; }
  void present() override {
    // The headless window is hidden, so there is nothing to swap to a screen.
    if (options_.mode == Mode::Window) SDL_GL_SwapWindow(window_);
  }

 private:
  // Takes the first accelerometer that opens and moves on past one that doesn't. With none,
  // sensor_ stays null and sensor events are ignored.
  void openAccelerometer() {
    for (int i = 0; i < SDL_NumSensors(); ++i)
      if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
        sensor_ = SDL_SensorOpen(i);
        if (sensor_) return;
      }
  }

  Point toStage(float px, float py) const {
    // Window coordinates -> drawable pixels -> stage units (through the viewport's bars).
    float sx = static_cast<float>(deviceWidth()) / std::max(1, windowW_);
    // The floor of 1 keeps a zero window size from dividing by zero.
    float sy = static_cast<float>(deviceHeight()) / std::max(1, windowH_);
    return deviceToStage(px * sx, py * sy);
  }

  // A new window size (in window units): the drawable keeps the window's pixel density, so
  // high-DPI displays get their full resolution. The stage follows before anything else runs.
  void windowResized(int ww, int wh) {
    // An empty size is ignored, so the last usable one stays in force.
    if (ww <= 0 || wh <= 0) return;
    int dw = 0, dh = 0, cw = 0, ch = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    SDL_GetWindowSize(window_, &cw, &ch);
    // Only the ratio is taken from the queries, because the event's size may differ from what they
    // report by now. With 1600 pixels over 800 units the density is 2, so an event width of 500
    // gives 1000 pixels.
    const double density = cw > 0 && dw > 0 ? static_cast<double>(dw) / cw : 1.0;
    windowW_ = ww;
    windowH_ = wh;
    setDeviceSize(static_cast<int>(std::lround(ww * density)), static_cast<int>(std::lround(wh * density)));
  }

  // Gives SDL's arbitrary finger ids small numbers. With create false an unknown finger yields -1,
  // so a motion or release without a press seen here is dropped.
  int fingerId(SDL_FingerID f, bool create) {
    auto it = fingers_.find(f);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    int id = nextFinger_++;
    fingers_[f] = id;
    return id;
  }

  void pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: quit(); break;
        case SDL_WINDOWEVENT:
          switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED: windowResized(e.window.data1, e.window.data2); break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
            // Losing focus and being minimised can both arrive for one action, so the same state
            // may be injected twice in a row.
            case SDL_WINDOWEVENT_MINIMIZED: injectActivation(false); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_RESTORED: injectActivation(true); break;
            // The window system may have lost the window's contents, so an otherwise unchanged
            // stage has to be drawn again.
            case SDL_WINDOWEVENT_EXPOSED: stage().markChanged(); break;
            case SDL_WINDOWEVENT_LEAVE: setPointer(std::nullopt); break;
          }
          break;
        case SDL_MOUSEBUTTONDOWN:
          // SDL also reports fingers as mouse events under this id. The finger cases below handle
          // them, so without this test one tap would arrive as two touches.
          if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
          mouseDown_ = true;
          touch(kMouseTouchId, TouchPhase::Began, e.button.x, e.button.y);
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.which == SDL_TOUCH_MOUSEID) break;
          setPointer(toStage(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
          // Without a held button a motion only moves the pointer.
          if (mouseDown_) touch(kMouseTouchId, TouchPhase::Moved, e.motion.x, e.motion.y);
          break;
        case SDL_MOUSEWHEEL: {
          if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
          // SDL marks wheels whose direction the system has reversed; the sign is turned back
          // here.
          float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
          injectWheel(flip * e.wheel.preciseX, flip * e.wheel.preciseY);
          break;
        }
        case SDL_MOUSEBUTTONUP:
          // A release counts only if its press was seen, so touches begin and end in pairs.
          if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
          mouseDown_ = false;
          touch(kMouseTouchId, TouchPhase::Ended, e.button.x, e.button.y);
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          int id = fingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
          if (id < 0) break;
          const int ww = windowW_, wh = windowH_;
          TouchPhase phase = e.type == SDL_FINGERDOWN   ? TouchPhase::Began
                             : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                      : TouchPhase::Moved;
          // SDL gives finger positions as 0 to 1 of the window: 0.5 in an 800-unit window is 400.
          touch(id, phase, e.tfinger.x * ww, e.tfinger.y * wh);
          // Forgotten only after the end was delivered; the next contact gets a new number even if
          // SDL reuses its id.
          if (e.type == SDL_FINGERUP) fingers_.erase(e.tfinger.fingerId);
          break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          SDL_Keycode k = e.key.keysym.sym;
          bool down = e.type == SDL_KEYDOWN;
          if (k == SDLK_F11 && down && !e.key.repeat) {
            bool fs = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            SDL_SetWindowFullscreen(window_, fs ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            break;
          }
          if (k == SDLK_F3 && down && !e.key.repeat) {
            toggleStatsOverlay();
            break;
          }
          // Holding a key gives one press, not a stream of them.
          if (e.key.repeat) break;
          injectKey(translateKey(k), down);
          break;
        }
        case SDL_TEXTINPUT: injectText(e.text.text); break;
        case SDL_SENSORUPDATE:
          if (sensor_ && e.sensor.which == SDL_SensorGetInstanceID(sensor_)) {
            // SDL reports m/s²; dividing turns a device at rest into about 1 g along the vertical.
            const float g = SDL_STANDARD_GRAVITY;
            injectAccelerometer({e.sensor.data[0] / g, e.sensor.data[1] / g, e.sensor.data[2] / g});
          }
          break;
        case SDL_RENDER_DEVICE_RESET: simulateContextLoss(); break;
      }
    }
  }

  void touch(int id, TouchPhase phase, float wx, float wy) {
    Point p = toStage(wx, wy);
    injectTouch(id, phase, p.x, p.y);
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  SDL_Sensor* sensor_ = nullptr;
  SDL_Cursor* cursors_[2] = {nullptr, nullptr};  // arrow, hand; made on first use
  // Holds the fingers now down: added on press, erased on release.
  std::map<SDL_FingerID, int> fingers_;
  int nextFinger_ = 1;
  int windowW_ = 1, windowH_ = 1;  // window units, as the last size event gave them
  bool mouseDown_ = false;
};

}  // namespace

// Returns null if start() fails; the half-built app is then destroyed on the way out.
std::unique_ptr<App> makeSdlApp(const App::Options& options) {
  auto app = std::make_unique<SdlApp>(options);
  if (!app->start()) return nullptr;
  return app;
}

}  // namespace engine
