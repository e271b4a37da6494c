// One running game per saved-state folder: a second copy says so and quits without touching
// the first one's saved state; the lock goes with the process that held it, even on a kill.
#include "engine/storage/store_lock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/storage/key_value_store.h"
#include "run_tovu.h"

namespace {

using engine::StoreLock;
using shell_test::Folder;
using shell_test::runTovu;

// Names the store's file as well: the second-copy test reads it back as this id plus ".kv".
constexpr const char* kSaveId = "com.quillmere.tovu13.0";

TEST(StoreLock, OneHolderAtATimeAndFreeAgainWhenReleased) {
  Folder tmp;
  // Neither level exists yet, so acquire has to create both, and the store folder must come out
  // open to its owner only (0700).
  std::string folder = tmp / "deep/store";
  std::string why;
  auto first = StoreLock::acquire(folder, &why);
  ASSERT_TRUE(first) << why;
  struct stat st;
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Starts false, so the check below proves that acquire set it. The holder here is this same
  // process, so the refusal must work within one process too, and the process number in the
  // message is our own.
  bool elsewhere = false;
  EXPECT_FALSE(StoreLock::acquire(folder, &why, &elsewhere));
  EXPECT_TRUE(elsewhere);
  EXPECT_NE(why.find("process " + std::to_string(::getpid())), std::string::npos) << why;
  EXPECT_NE(why.find(folder), std::string::npos) << why;

  first.reset();
  // The lock returned here is a temporary, let go again at the end of the statement.
  EXPECT_TRUE(StoreLock::acquire(folder, &why)) << why;
}

TEST(StoreLock, UnusableFolderIsNotMistakenForAnotherCopy) {
  Folder tmp;
  // A plain file stands where the parent folder should be, so the store folder cannot be made.
  std::ofstream(tmp / "file") << "x";
  std::string why;
  // Starts true, so acquire itself must write false for a failure that has nothing to do with
  // another holder.
  bool elsewhere = true;
  EXPECT_FALSE(StoreLock::acquire(tmp / "file/store", &why, &elsewhere));
  EXPECT_FALSE(elsewhere);
  EXPECT_FALSE(why.empty());
}

// A store file holding what the first copy saved.
std::string saveProgress(const std::string& folder) {
  auto store = engine::KeyValueStore::open(folder, kSaveId);
  store->set("fristOpen", true);
  // 3490 differs from the 100 gold of a first launch, so a later reader can tell kept progress
  // from a fresh start.
  store->setAndFlush("gold", int32_t{3490});
  return shell_test::readAll(store->path());
}

TEST(StoreLock, SecondCopyQuitsAndLeavesTheSavedStateAlone) {
  Folder store;
  std::string before = saveProgress(store.path());
  std::string why;
  auto held = StoreLock::acquire(store.path(), &why);  // the first copy
  ASSERT_TRUE(held) << why;
  struct Case {
    std::vector<std::string> args;
    shell_test::EnvChanges env;
  };
  // The folder is named by option, by environment and by a script run's option; each way must meet
  // the same lock.
  const Case cases[] = {
      {{"--headless", "--frames", "30", "--store", store.path()}, {}},
      {{"--headless", "--frames", "30"}, {{"TOVU_STORE_DIR", store.path()}}},
      // Two play-script runs on one store folder: the second says so at once.
      {{"--script", std::string(TOVU_SHELL_DATA) + "/home.play", "--store", store.path()}, {}},
  };
  for (const auto& c : cases) {
    auto r = runTovu(c.args, c.env, 30);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.code, 1) << r.err;
    auto lines = r.errLines();
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_NE(lines[0].find("another copy of the game"), std::string::npos) << lines[0];
  }
  // Compared byte for byte, so even rewriting the file with different contents would show.
  EXPECT_EQ(shell_test::readAll(store / (std::string(kSaveId) + ".kv")), before);
}

TEST(StoreLock, ScriptOnItsOwnTemporaryStoreIgnoresARunningGame) {
  Folder store;
  std::string why;
  auto held = StoreLock::acquire(store.path(), &why);
  ASSERT_TRUE(held) << why;
  // Without --store the script must not fall back on the folder in TOVU_STORE_DIR, which is locked
  // here; if it did, the exit code would not be 0.
  auto r = runTovu({"--script", std::string(TOVU_SHELL_DATA) + "/home.play"}, {{"TOVU_STORE_DIR", store.path()}});
  EXPECT_EQ(r.code, 0) << r.err;
}

TEST(StoreLock, TwoRealCopiesAndTheLockDiesWithItsHolder) {
  Folder store;
  saveProgress(store.path());
  // The frame count is far beyond what the test lasts, so this copy ends only when killed.
  shell_test::Process first(shell_test::tovuCommand({"--headless", "--frames", "100000000", "--store", store.path()}));
  std::string lockFile = store / StoreLock::kFileName;
  std::string pid = std::to_string(first.pid()) + "\n";
  // The lock file holds the owner's process number and a newline. The wait also ends if the first
  // copy dies, so a failed start is reported at once; the next check tells the two outcomes apart.
  ASSERT_TRUE(shell_test::waitUntil([&] { return shell_test::readAll(lockFile) == pid || !first.running(); }, 30))
      << first.err();
  ASSERT_TRUE(first.running()) << first.err();

  auto second = runTovu({"--headless", "--frames", "30", "--store", store.path()}, {}, 30);
  EXPECT_EQ(second.code, 1) << second.err;
  EXPECT_NE(second.err.find("process " + std::to_string(first.pid())), std::string::npos) << second.err;

  first.kill(SIGKILL);  // no clean-up at all: the system drops the lock
  // Waits until the killed process is really gone; otherwise the third copy could start while the
  // lock is still held.
  first.wait(10);
  auto third = runTovu({"--headless", "--frames", "30", "--store", store.path()}, {}, 60);
  EXPECT_EQ(third.code, 0) << third.err;
  auto saved = engine::KeyValueStore::open(store.path(), kSaveId);
  ASSERT_TRUE(saved->get("gold"));
  EXPECT_EQ(saved->get("gold")->integer(), 3490);
}

}  // namespace
