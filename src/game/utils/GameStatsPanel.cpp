/*
 * Gathers the app's per-tick timings and rewrites one block of text with their averages whenever a
 * window of ticks closes. The constructor stacks a translucent quad, a fixed label column and a
 * right-aligned value column whose lines pair up by order alone. sample() must run once per tick,
 * because the tick count is both the window's length and the divisor of the update average.
 */
#include "game/utils/GameStatsPanel.h"

#include <algorithm>
#include <cstdio>

#include "engine/display/image.h"

using namespace engine;

namespace {

constexpr float kWidth = 250, kHeight = 150;
// Keep this order in step with the format string in sample(): seven labels, seven lines.
constexpr const char* kLabels = "fps\nupdate\ndraw\ndraw calls\nquads\ntextures\nnodes";

TextFormat panelFormat(HAlign align) {
  TextFormat f;
  f.size = 16;
  f.color = 0xFFF3D0;
  f.hAlign = align;
  f.vAlign = VAlign::Top;
  f.wordWrap = false;
  f.leading = 2;
  return f;
}

}  // namespace

GameStatsPanel::GameStatsPanel() {
  setName(std::string("statsPanel"));
  setTouchable(false);
  auto back = std::make_shared<Quad>(kWidth, kHeight, 0x2A1A10);
  back->setAlpha(0.78f);
  addChild(back);
  auto labels = std::make_shared<TextField>(kWidth - 20, kHeight - 12, kLabels, panelFormat(HAlign::Left));
  labels->setPosition(10, 6);
  addChild(labels);
  _values = std::make_shared<TextField>(kWidth - 20, kHeight - 12, "", panelFormat(HAlign::Right));
  _values->setPosition(10, 6);
  addChild(_values);
  setPosition(8, 104);  // below the HUD's gold and hint buttons
}

int GameStatsPanel::countNodes(const DisplayObject* node) {
  if (!node) return 0;
  int n = 1;
  if (node->isContainer())
    for (const auto& c : static_cast<const Sprite*>(node)->children()) n += countNodes(c.get());
  return n;
}

void GameStatsPanel::sample(App& app) {
  const App::FrameTimes& t = app.frameTimes();
  _updateMs += t.updateMs;
  // framesDrawn is a running total; going from 10 to 12 adds two draws and twice drawMs.
  if (t.framesDrawn != _framesSeen) {
    const int drawn = static_cast<int>(t.framesDrawn - _framesSeen);
    _draws += drawn;
    _drawMs += t.drawMs * drawn;  // draws between two ticks cost about the same
    _framesSeen = t.framesDrawn;
  }
  // The first call reports at once, with fps as 0, because its draw count reaches back before the
  // panel existed.
  if (++_ticks < kRefreshTicks && !_first) return;
  const auto now = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(now - _since).count();
  const FrameStats& s = app.lastStats();
  char buf[256];
  std::snprintf(buf, sizeof buf, "%.0f\n%.2f ms\n%.2f ms\n%d\n%d\n%.1f MB\n%d",
                seconds > 0 && !_first ? _draws / seconds : 0.0, _updateMs / std::max(1, _ticks),
                _draws > 0 ? _drawMs / _draws : 0.0, s.drawCalls, s.quads, s.textureBytes / (1024.0 * 1024.0),
                countNodes(&app.stage()));
  _values->setText(buf);
  _first = false;
  _since = now;
  _ticks = _draws = 0;
  _updateMs = _drawMs = 0;
}
