// The load queue: progress values and their order, refusals, threads, and teardown mid-load.
#include <gtest/gtest.h>

#include <algorithm>

#include "asset_fixture.h"
#include "engine/core/log.h"

namespace engine {
namespace {

using test::AssetFolder;
using test::loadAll;
using test::ProgressLog;
using test::tickUntil;

TEST(AssetQueue, EmptyQueueReportsOneAtOnce) {
  AssetFolder dir;
  AssetLibrary lib(dir.path());
  ProgressLog log;
  // No update() follows: with nothing to load, the single report of 1 has to come from inside
  // loadQueue itself.
  lib.loadQueue(log.fn());
  EXPECT_EQ(log.values, std::vector<double>{1.0});
  EXPECT_FALSE(lib.isLoading());
  // Paths that were all refused leave the queue empty too.
  LogCapture cap;
  EXPECT_FALSE(lib.others().enqueue({"../x.png"}));
  ProgressLog storeLog;
  lib.others().loadQueue(storeLog.fn());
  EXPECT_EQ(storeLog.values, std::vector<double>{1.0});
}

// Two bundles (3 and 4 files) and two other files: n = 3 entries.
class ThreeEntries : public testing::Test {
 protected:
  // The extra picture gives B a fourth file. The sound and the JSON text belong to no bundle;
  // queued through the library they form one entry together, which makes the third.
  void SetUp() override {
    a = dir.writeBundle("A", "a");
    b = dir.writeBundle("B", "b");
    dir.write("B/b_extra.png", test::pngBytes(4, 4));
    b.push_back("B/b_extra.png");
    dir.write("ui/click.wav", test::wavBytes(100));
    dir.writeText("level.json", R"({"level": 1})");
  }
  AssetFolder dir;
  std::vector<std::string> a, b;
};

// With n = 3 the entries end at 1/3, 2/3 and 1, in the order A, B, other files. The callback looks
// at the library at exactly those values to learn what is already available when each one is
// reported.
TEST_F(ThreeEntries, ProgressRisesToExactEntryEndsAndEndsOnOneOnce) {
  AssetLibrary lib(dir.path());
  ASSERT_TRUE(lib.enqueue({"ui/click.wav", "level.json"}));  // queued first, loaded last
  ASSERT_TRUE(lib.enqueueBundle("A", a));
  ASSERT_TRUE(lib.enqueueBundle("B", b));
  ProgressLog log;
  std::vector<std::string> seenAtThird;  // bundles registered when 1/3 is reported
  // Starts as true so that the check below also fails if 2/3 is never reported.
  bool soundAtTwoThirds = true;
  lib.loadQueue([&](double p) {
    log.fn()(p);
    // Exact comparison of doubles is intended: the end of an entry must be reported as precisely k
    // / 3, not as a sum of small steps that lands nearby.
    if (p == 1.0 / 3) seenAtThird = lib.bundleNames();
    if (p == 2.0 / 3) soundAtTwoThirds = lib.others().getSound("click") != nullptr;
  });
  EXPECT_TRUE(log.values.empty()) << "reports come on later ticks";
  EXPECT_TRUE(lib.isLoading());
  ASSERT_TRUE(tickUntil(lib, [&] { return log.done(); }));

  const auto& v = log.values;
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
  // The values are known to be sorted, so equal ones would be neighbours and adjacent_find is
  // enough to detect a repeat.
  EXPECT_EQ(std::adjacent_find(v.begin(), v.end()), v.end()) << "no value reported twice";
  EXPECT_GE(v.front(), 0.0);
  EXPECT_EQ(std::count(v.begin(), v.end(), 1.0), 1);
  EXPECT_EQ(v.back(), 1.0);
  for (double end : {1.0 / 3, 2.0 / 3}) EXPECT_EQ(std::count(v.begin(), v.end(), end), 1) << end;
  // Every entry has several files, so each reports part-way values inside its own span.
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(std::any_of(v.begin(), v.end(), [&](double p) { return p > k / 3.0 && p < (k + 1) / 3.0; }))
        << "entry " << k;
  }
  // A bundle is registered before its end is reported, so A is already visible at 1/3 while B is
  // not.
  EXPECT_EQ(seenAtThird, std::vector<std::string>{"A"});
  EXPECT_FALSE(soundAtTwoThirds) << "other assets load after every bundle";
  EXPECT_FALSE(lib.isLoading());
  EXPECT_EQ(lib.bundleNames(), (std::vector<std::string>{"A", "B"}));
  EXPECT_NE(lib.others().getSound("click"), nullptr);
  ASSERT_NE(lib.others().getJson("level"), nullptr);
}

TEST_F(ThreeEntries, RefusalsWhileLoadingAndForDuplicateNames) {
  AssetLibrary lib(dir.path());
  LogCapture cap;
  ASSERT_TRUE(lib.enqueueBundle("A", a));
  EXPECT_FALSE(lib.enqueueBundle("A", a));
  EXPECT_TRUE(cap.contains("'A' not queued: already queued"));
  EXPECT_FALSE(lib.enqueueBundle("../A", a));
  EXPECT_TRUE(cap.contains("'../A' not queued: not a plain file name"));

  ProgressLog log;
  bool queueingAcceptedAtOne = false;
  lib.loadQueue([&](double p) {
    log.fn()(p);
    // By the time 1 is reported the load counts as over, so a callback may queue the next files at
    // once. The level.json accepted here stays queued until loadAll further down.
    if (p == 1.0) queueingAcceptedAtOne = !lib.isLoading() && lib.enqueue({"level.json"});
  });
  cap.clear();
  EXPECT_FALSE(lib.enqueueBundle("B", b));
  EXPECT_FALSE(lib.enqueue({"level.json"}));
  lib.loadQueue([&](double) { ADD_FAILURE() << "a refused load reports nothing"; });
  // One line for each of the three refused calls, and nothing else.
  EXPECT_EQ(cap.lines().size(), 3u);
  EXPECT_TRUE(cap.contains("'B' not queued: a load is running"));
  EXPECT_TRUE(cap.contains("1 file(s) not queued: a load is running"));
  EXPECT_TRUE(cap.contains("loadQueue refused: a load is running"));
  ASSERT_TRUE(tickUntil(lib, [&] { return log.done(); }));
  EXPECT_TRUE(queueingAcceptedAtOne);
  // A refused request is dropped rather than postponed until the running load ends.
  EXPECT_EQ(lib.bundleNames(), std::vector<std::string>{"A"}) << "the refused bundle never joins";

  cap.clear();
  EXPECT_FALSE(lib.enqueueBundle("A", a));
  EXPECT_TRUE(cap.contains("'A' not queued: already loaded"));
  // Once removed, the name may be loaded again.
  lib.removeBundle("A");
  EXPECT_TRUE(lib.enqueueBundle("A", a));
  // Loads the bundle again together with the level.json that the progress callback queued earlier.
  ASSERT_TRUE(loadAll(lib));
  EXPECT_NE(lib.getBundle("A"), nullptr);
}

// Collects the thread of each progress report from both queues and of the restore event, then
// compares them all with the thread that ticks the library.
TEST_F(ThreeEntries, EveryCallbackRunsOnTheMainThread) {
  AssetLibrary lib(dir.path());
  ASSERT_TRUE(lib.enqueueBundle("A", a));
  ASSERT_TRUE(lib.enqueue({"ui/click.wav", "level.json"}));
  ASSERT_TRUE(lib.others().enqueue({"B/b_extra.png", "ui/click.wav"}));
  ProgressLog libLog, storeLog;
  std::vector<std::thread::id> listenerThreads;
  lib.others().addTexturesRestoredListener([&] { listenerThreads.push_back(std::this_thread::get_id()); });
  lib.loadQueue(libLog.fn());
  lib.others().loadQueue(storeLog.fn());  // the store's own queue may load at the same time
  // The event is not raised here but by an update() inside tickUntil, while both loads are
  // running.
  lib.restoreTextures();
  ASSERT_TRUE(tickUntil(lib, [&] { return libLog.done() && storeLog.done(); }));
  auto main = std::this_thread::get_id();
  std::vector<std::thread::id> all = libLog.threads;
  all.insert(all.end(), storeLog.threads.begin(), storeLog.threads.end());
  all.insert(all.end(), listenerThreads.begin(), listenerThreads.end());
  EXPECT_EQ(listenerThreads.size(), 1u);
  for (auto id : all) EXPECT_EQ(id, main);
  // The store's queue is one entry per file.
  EXPECT_EQ(storeLog.values, (std::vector<double>{0.0, 0.5, 1.0}));
  EXPECT_NE(lib.others().getTexture("b_extra"), nullptr);
}

// Destroys a library while its own queue and the store's queue are both busy, after none, one and
// five updates, so that teardown meets the load at different stages.
TEST(AssetQueue, DestroyingMidLoadJoinsTheWorkerCleanly) {
  AssetFolder dir;
  std::vector<std::string> files;
  for (int i = 0; i < 40; ++i) {
    files.push_back("big/" + std::to_string(i) + ".png");
    dir.write(files.back(), test::pngBytes(64, 64, 0x336699FFu + static_cast<uint32_t>(i)));
  }
  dir.write("big/s.wav", test::wavBytes(44100));
  files.push_back("big/s.wav");
  // Under the sanitizer builds this also shows the worker is joined with nothing left behind.
  for (int ticksBeforeDestroy : {0, 1, 5}) {
    SCOPED_TRACE(ticksBeforeDestroy);
    LogCapture quiet;  // the sound is not a bundle file
    // Declared after the folder and the log capture, so it is destroyed before them: the files and
    // the capture still exist while the library shuts down.
    AssetLibrary lib(dir.path());
    ASSERT_TRUE(lib.enqueueBundle("Big", files));
    ASSERT_TRUE(lib.enqueue(files));
    ASSERT_TRUE(lib.others().enqueue(files));
    lib.loadQueue([](double) {});
    lib.others().loadQueue([](double) {});
    for (int t = 0; t < ticksBeforeDestroy; ++t) lib.update();
    // Guards the premise of the test: had the 41 listed files already been finished, the
    // destructor would not be interrupting anything.
    EXPECT_TRUE(lib.isLoading());
  }
}

}  // namespace
}  // namespace engine
