/*
 * Plants a folder at the name the store uses for its backup, then checks that saving goes on and
 * that the folder is moved aside, not deleted. One parameterised test plants it under an open
 * store, the other between two opens. Both save once beforehand, so that a main file exists and
 * its path gives the backup name.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/storage/key_value_store.h"
#include "temp_folder.h"

using engine::KeyValueStore;
namespace fs = std::filesystem;

namespace {

constexpr const char* kName = "com.quillmere.tovu13.0";

struct Obstacle {
  const char* what;
  std::function<void(const std::string& bakPath)> place;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the struct.
void PrintTo(const Obstacle& o, std::ostream* os) { *os << o.what; }

// The labels end up in test names, so they must be unique and hold just letters, digits or
// underscores.
const Obstacle kObstacles[] = {
    {"EmptyFolder", [](const std::string& p) { fs::create_directory(p); }},
    {"FolderWithFiles",
     [](const std::string& p) {
       fs::create_directory(p);
       // With a file inside, fs::remove fails on the folder, whereas an empty one could be deleted
       // unnoticed.
       writeFile(p + "/inside", "kept");
     }},
};

std::vector<std::string> keptAside(const TempFolder& dir) {
  std::vector<std::string> out;
  for (const auto& n : dir.entries())
    if (n.find(".kv.bak.corrupt-") != std::string::npos) out.push_back(n);
  return out;
}

class BackupObstacle : public testing::TestWithParam<Obstacle> {};

// Saving must go on whatever sits at the backup name; the obstacle is kept, not deleted.
TEST_P(BackupObstacle, SavesGoOnAndTheObstacleIsKeptAside) {
  TempFolder dir;
  auto store = KeyValueStore::open(dir.path(), kName);
  ASSERT_TRUE(store->setAndFlush("gold", int32_t{5}));
  const std::string path = store->path();
  const std::string bak = path + ".bak";
  GetParam().place(bak);

  engine::LogCapture cap;
  EXPECT_TRUE(store->setAndFlush("gold", int32_t{6}));
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_NE(cap.lines()[0].find("kept as"), std::string::npos) << cap.lines()[0];
  const std::vector<std::string> kept = keptAside(dir);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(fs::is_directory(dir.path() + "/" + kept[0]));
  EXPECT_TRUE(fs::is_regular_file(bak)) << "the backup is written in the same save";

  EXPECT_TRUE(store->setAndFlush("gold", int32_t{7}));
  // The capture is not cleared, so the count is still the 1 from saving 6.
  EXPECT_EQ(cap.lines().size(), 1u) << "a working backup says nothing more";
  store.reset();

  // Both files hold complete versions: the main the last, the backup the one before.
  EXPECT_EQ(KeyValueStore::open(dir.path(), kName)->get("gold")->integer(), 7);
  // Saving 7 turned 6 into the backup; with the main file gone, open has to fall back to it.
  fs::remove(path);
  EXPECT_EQ(KeyValueStore::open(dir.path(), kName)->get("gold")->integer(), 6);
}

// An obstacle found already there at start-up, with a good main file, stops nothing either.
TEST_P(BackupObstacle, ObstacleBeforeOpenDoesNotStopTheFirstSave) {
  TempFolder dir;
  std::string path;
  {
    auto store = KeyValueStore::open(dir.path(), kName);
    ASSERT_TRUE(store->setAndFlush("gold", int32_t{1}));
    path = store->path();
  }
  // The name must be free for the folder; fs::remove just returns false when nothing is there.
  fs::remove(path + ".bak");
  GetParam().place(path + ".bak");

  engine::LogCapture cap;
  auto store = KeyValueStore::open(dir.path(), kName);
  EXPECT_TRUE(cap.lines().empty()) << "a good main file is read without looking at the backup";
  EXPECT_TRUE(store->setAndFlush("gold", int32_t{2}));
  EXPECT_FALSE(store->hasUnsavedChanges());
  store.reset();
  EXPECT_EQ(KeyValueStore::open(dir.path(), kName)->get("gold")->integer(), 2);
  EXPECT_EQ(keptAside(dir).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Obstacles, BackupObstacle, testing::ValuesIn(kObstacles),
                         [](const testing::TestParamInfo<Obstacle>& i) { return std::string(i.param.what); });

}  // namespace
