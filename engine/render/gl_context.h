// An SDL2-made GL ES context for tests, benchmarks and the headless app.
// Usage:
//   // the caller picks the video driver, e.g. SDL_VIDEODRIVER=offscreen in the environment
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
  // Null (with a log line) when the platform has no GL.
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
