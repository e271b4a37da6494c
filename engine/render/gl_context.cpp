#include "engine/render/gl_context.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

std::unique_ptr<GLContext> GLContext::createOffscreen(int width, int height) {
  // Without a choice from the caller, a headless context should not need a display server.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_DEFAULT);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    logLine("gl: cannot start SDL video: ", SDL_GetError());
    return nullptr;
  }
  // One reference to SDL video and its GL library stays for the whole process: a context made
  // after another was destroyed does not reload the driver, and the driver's own allocations
  // stay attributable (leak checkers can skip them by library name).
  static const bool pinned = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
  (void)pinned;
  std::unique_ptr<GLContext> gl(new GLContext());
  gl->width_ = std::max(1, width);
  gl->height_ = std::max(1, height);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  gl->window_ = SDL_CreateWindow("tovu", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, gl->width_, gl->height_,
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!gl->window_) {
    logLine("gl: cannot create a hidden window: ", SDL_GetError());
    return nullptr;  // the destructor gives the video subsystem back
  }
  gl->context_ = SDL_GL_CreateContext(gl->window_);
  if (!gl->context_) {
    logLine("gl: no GL ES context: ", SDL_GetError());
    return nullptr;
  }
  gl->makeCurrent();
  return gl;
}

GLContext::~GLContext() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GLContext::makeCurrent() {
  if (window_ && context_ && SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) != 0)
    logLine("gl: cannot make the context current: ", SDL_GetError());
}

}  // namespace engine
