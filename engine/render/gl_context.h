// An SDL2-made GL ES context for tests, benchmarks and the headless app.
// Usage:
//   // SDL_VIDEODRIVER picks the video driver; without it the offscreen one (no display) is used
//   auto gl = engine::GLContext::createOffscreen(256, 256);
//   if (!gl) { /* no GL here: logged already */ }
//   gl->makeCurrent();   // it is current after creation too
#pragma once
#include <memory>

struct SDL_Window;

namespace engine {

class GLContext {
 public:
  // A hidden window of the given size with an ES 2.0-compatible context made current.
  // Null (with a log line) when the platform has no GL. The first call keeps SDL video and
  // the GL library loaded until the process ends, so later contexts start quickly.
  static std::unique_ptr<GLContext> createOffscreen(int width, int height);
  ~GLContext();
  GLContext(const GLContext&) = delete;
  GLContext& operator=(const GLContext&) = delete;

  void makeCurrent();
  SDL_Window* window() const { return window_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  GLContext() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  int width_ = 0, height_ = 0;
};

}  // namespace engine
