/*
 * Checks that in lockstep mode the length of a load is counted in update() calls, not in elapsed
 * time: five queued pictures take five updates in each of three fresh runs. The limit of 20 ends a
 * stalled load, which then fails on the count.
 */
#include <gtest/gtest.h>

#include "asset_fixture.h"

namespace {

using namespace engine;
using namespace engine::test;

TEST(Lockstep, EachUpdateTakesExactlyOneFileSoLoadsTakeTheSameTicksEveryRun) {
  for (int run = 0; run < 3; ++run) {
    AssetFolder dir;
    for (int i = 0; i < 5; ++i) dir.write("icon/" + std::to_string(i) + ".png", pngBytes(64, 64));
    AssetLibrary lib(dir.path());
    lib.setLockstep(true);
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i) paths.push_back("icon/" + std::to_string(i) + ".png");
    lib.enqueue(paths);
    bool done = false;
    lib.loadQueue([&](double p) { done = p >= 1; });
    int updates = 0;
    while (!done && updates < 20) {
      lib.update();
      ++updates;
    }
    EXPECT_EQ(updates, 5) << "run " << run;
    EXPECT_TRUE(lib.others().getTexture("4"));
  }
}

}  // namespace
