// The whole game on the SDL backend (offscreen window), driven through SDL's own event queue:
// keys, typed text, mouse buttons, motion and the wheel are pushed with SDL_PushEvent and
// reach the game through the platform layer, as in a desktop window.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "TovuGame.h"
#include "engine/platform/app.h"
#include "game/Game.h"

struct Desktop : ::testing::Test {
  static constexpr int kWidth = 1280, kHeight = 720;
  std::filesystem::path store;
  std::unique_ptr<engine::App> app;
  std::unique_ptr<TovuGame> game;

  // Boots the game with these services ("none": none there; "scripted": they answer).
  void boot(const std::string& services = "none");
  void TearDown() override;

  // Handles what SDL has queued, then runs `ticks` ticks.
  void step(int ticks = 1);
  bool stepUntil(const std::function<bool()>& done, int maxTicks = 900);

  void key(SDL_Keycode k, bool down);
  void press(SDL_Keycode k) {
    key(k, true);
    key(k, false);
  }
  void text(const char* utf8);
  void wheel(float dx, float dy);
  // The mouse, at a point in stage units.
  void mouseMove(engine::Point stage, bool held = false);
  void mouseButton(engine::Point stage, bool down);
  void click(engine::Point stage);
  void click(const engine::DisplayObject* node) { click(centre(node)); }
  static engine::Point centre(const engine::DisplayObject* node);

  // Starts a level and waits until it plays with the curtain gone.
  std::shared_ptr<LevelRef> playLevel(const std::string& tag);
};
