// The frame statistics panel (F3): frames per second, CPU milliseconds per tick (update) and
// per draw, draw calls, quads, texture memory and the nodes on the stage. The figures are the
// app's and the renderer's own counters; the panel is drawn over the stage as the app's
// overlay, so it is not part of what it counts.
//   auto panel = std::make_shared<GameStatsPanel>();
//   app.setOverlay(panel);
//   panel->sample(app);    // once per tick; the texts change twice a second
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/display/sprite.h"
#include "engine/display/text_field.h"
#include "engine/platform/app.h"

class GameStatsPanel : public engine::Sprite {
 public:
  static constexpr int kRefreshTicks = 30;
  GameStatsPanel();
  void sample(engine::App& app);
  const std::string& figures() const { return _values->text(); }

  // Nodes on the stage, the stage itself included.
  static int countNodes(const engine::DisplayObject* node);

 private:
  std::shared_ptr<engine::TextField> _values;
  int _ticks = 0;
  double _updateMs = 0;
  double _drawMs = 0;
  uint64_t _framesSeen = 0;
  int _draws = 0;
  std::chrono::steady_clock::time_point _since = std::chrono::steady_clock::now();
  bool _first = true;
};
