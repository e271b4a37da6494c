// SDL's own 2D renderer with batching on, drawing the same sprites with SDL_RenderCopyExF.
#include <SDL2/SDL.h>

#include "engine/core/log.h"
#include "runners.h"
#include "timer.h"

namespace bench {

// Takes the sprites by value, so the frames run here do not move the caller's. Both early returns
// leave ok false and undo what was set up before them.
RunResult runSdl(std::vector<Sprite> sprites, int frames) {
  RunResult result;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    engine::logLine("bench: SDL video: ", SDL_GetError());
    return result;
  }
  // SDL reads this hint while it creates a renderer, so it has to be set before
  // SDL_CreateRenderer.
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  SDL_Window* window = SDL_CreateWindow("sdl renderer", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kStageWidth,
                                        kStageHeight, SDL_WINDOW_HIDDEN);
  SDL_Renderer* renderer = nullptr;
  if (window) {
    // The GL ES back end first: the same driver path as ours.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) {
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
      // The second try asks for no particular flags, so a software renderer will do as well;
      // result.name tells which one drew.
      renderer = SDL_CreateRenderer(window, -1, 0);
    }
  }
  if (!renderer) {
    engine::logLine("bench: no SDL renderer: ", SDL_GetError());
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return result;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  result.name = std::string("SDL_Renderer (") + info.name + ")";

  engine::PixelImage atlasPixels = makeAtlas();
  // On a little-endian machine this packed format lies in memory as R, G, B, A, the byte order
  // makeAtlas writes.
  SDL_Texture* atlas = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kAtlasSize,
                                         kAtlasSize);
  SDL_UpdateTexture(atlas, nullptr, atlasPixels.rgba.data(), kAtlasSize * 4);
  // Premultiplied like ours, so both draw the same picture.
  SDL_BlendMode premultiplied =
      SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                 SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  // Some back ends refuse custom blend modes and return non-zero here; SDL's built-in blend then
  // keeps the run going.
  if (SDL_SetTextureBlendMode(atlas, premultiplied) != 0) SDL_SetTextureBlendMode(atlas, SDL_BLENDMODE_BLEND);
  SDL_Rect regions[16];
  for (int i = 0; i < 16; ++i) {
    engine::Rect r = regionRect(i);
    // SDL takes whole-pixel source rectangles; the cells start at multiples of 128, so the casts
    // lose nothing.
    regions[i] = {static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width), static_cast<int>(r.height)};
  }

  auto frame = [&] {
    update(sprites);
    SDL_SetRenderDrawColor(renderer, 0x20, 0x30, 0x40, 0xFF);
    SDL_RenderClear(renderer);
    for (const Sprite& s : sprites) {
      const Uint8 a = static_cast<Uint8>(s.alpha * 255 + 0.5f);
      SDL_SetTextureColorMod(atlas, a, a, a);  // premultiplied: alpha scales the colour too
      SDL_SetTextureAlphaMod(atlas, a);
      // x and y are the sprite's centre, while SDL wants the top-left corner; the null pivot below
      // makes it rotate about the middle.
      const SDL_FRect dst{s.x - kSpriteSize / 2, s.y - kSpriteSize / 2, kSpriteSize, kSpriteSize};
      SDL_RenderCopyExF(renderer, atlas, &regions[s.region], &dst, s.rotation * 57.29578f, nullptr, SDL_FLIP_NONE);
    }
    // Batched draws are only queued until this flush; without it their cost would fall into
    // finish(), outside the CPU timer.
    SDL_RenderFlush(renderer);
  };
  auto finish = [&] {
    Uint32 pixel = 0;
    const SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ABGR8888, &pixel, 4);  // waits for the GPU
  };

  // Ten untimed frames keep first-use costs out of the result; they also move the sprites ten
  // steps.
  for (int i = 0; i < 10; ++i) {
    frame();
    finish();
  }
  SectionTimer timer, whole;
  for (int i = 0; i < frames; ++i) {
    whole.start();
    timer.start();
    frame();
    timer.stop();
    finish();
    whole.stop();
  }
  // drawCalls keeps its default 0, as nothing here counts SDL's draws.
  result.ok = true;
  // The averages divide by frames, so the caller must pass at least 1.
  result.cpuMs = timer.cpuMsPer(frames);
  result.wallMs = timer.wallMsPer(frames);
  result.frameMs = whole.wallMsPer(frames);
  SDL_DestroyTexture(atlas);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return result;
}

}  // namespace bench
