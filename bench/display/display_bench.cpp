// Display list costs for 10,000 nodes: bounds, hit testing, tween advance, frame work.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/anim/juggler.h"
#include "engine/display/image.h"
#include "engine/display/stage.h"

using namespace engine;

namespace {

// 100 sprites of 100 quads each, spread over a 2000 x 1000 area.
std::shared_ptr<Stage> makeScene(std::vector<NodePtr>* leaves = nullptr) {
  auto stage = std::make_shared<Stage>(2000, 1000);
  for (int g = 0; g < 100; ++g) {
    auto group = std::make_shared<Sprite>();
    // Ten groups to a row: group 37 lands in column 7, row 3, at (1400, 300).
    group->setPosition((g % 10) * 200.f, (g / 10) * 100.f);
    // All groups but the first are turned, so bounds and hit tests have to deal with rotated
    // transforms.
    group->setRotation(0.01f * g);
    for (int i = 0; i < 100; ++i) {
      auto q = std::make_shared<Quad>(12, 12);
      // Rows are 9 apart and quads 12 high, so neighbouring rows overlap by 3.
      q->setPosition((i % 10) * 18.f, (i / 10) * 9.f);
      group->addChild(q);
      if (leaves) leaves->push_back(q);
    }
    stage->addChild(group);
  }
  return stage;
}

void BM_Bounds(benchmark::State& state) {
  auto stage = makeScene();
  for (auto _ : state) benchmark::DoNotOptimize(stage->getBounds(stage.get()));
  // Counts the 10,000 quads per pass, which makes the reported rate one per quad.
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Bounds)->Unit(benchmark::kMicrosecond);

void BM_HitTest(benchmark::State& state) {
  auto stage = makeScene();
  float x = 0;
  for (auto _ : state) {
    // Walks along y = 500 through 55 points, 0 to 1998, then starts over, so hits and misses do
    // not hang on one spot.
    x = x > 1990 ? 0 : x + 37;
    benchmark::DoNotOptimize(stage->hitTest({x, 500}));
  }
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

void BM_TweenAdvance(benchmark::State& state) {
  std::vector<NodePtr> leaves;
  auto stage = makeScene(&leaves);
  Juggler juggler;
  for (auto& n : leaves) {
    auto t = std::make_shared<Tween>(n, 1.0, "easeOut");
    t->animate(TweenProperty::X, n->x() + 50);
    t->animate(TweenProperty::Alpha, 0.5f);
    t->setRepeatCount(0);
    t->setReverse(true);
    juggler.add(t);
  }
  // Only the juggler is advanced. Each step updates X and alpha on 10,000 quads, and 60 steps span
  // one tween.
  for (auto _ : state) juggler.advanceTime(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TweenAdvance)->Unit(benchmark::kMicrosecond);

void BM_FrameWork(benchmark::State& state) {
  auto stage = makeScene();
  for (auto _ : state) stage->advanceFrames(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FrameWork)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
