/*
 * Takes write access to a store's folder away, gives it back, and checks what the store does
 * meanwhile. The parameterised test runs once for each Outage: save, start the outage, fail to
 * save, end it, save again, reopen. Values must stay readable in memory throughout, and the log
 * must hold one line for the failure and one for the recovery. A separate test covers a folder
 * that can never be created.
 */
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/storage/key_value_store.h"
#include "temp_folder.h"

using engine::KeyValueStore;
namespace fs = std::filesystem;

namespace {

constexpr const char* kName = "com.quillmere.tovu13.0";

// Root ignores folder permissions; while alive this drops that override from the calling
// thread so a read-only folder really refuses writes. Does nothing for other users.
class WithoutPermissionOverride {
 public:
  WithoutPermissionOverride() {
    // Each early return leaves changed_ false, so the destructor then has nothing to put back.
    if (::geteuid() != 0) return;
    // Process id 0 addresses the calling thread.
    header_ = {_LINUX_CAPABILITY_VERSION_3, 0};
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    // This version spreads the capability bits over two 32-bit words, and both flags lie in the
    // first. Only the effective set is lowered; the permitted set stays, which is what lets the
    // destructor raise them again.
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    changed_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutPermissionOverride() {
    if (changed_) ::syscall(SYS_capset, &header_, saved_);
  }
  WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
  WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool changed_ = false;
};

// Tries a real file creation instead of reading permission bits, so the answer holds for the
// current user and file system. The probe file is removed again on success.
bool canCreateFileIn(const std::string& folder) {
  const std::string probe = folder + "/probe";
  FILE* f = std::fopen(probe.c_str(), "w");
  if (!f) return false;
  std::fclose(f);
  std::remove(probe.c_str());
  return true;
}

// end must leave a writable folder at the same path, though not the files that were in it. what
// becomes part of the test name, so it has to be unique and made of letters, digits or
// underscores.
struct Outage {
  const char* what;
  std::function<void(const std::string& folder)> start;
  std::function<void(const std::string& folder)> end;
};

// GoogleTest finds this by argument type; without it a failing parameter would be printed as raw
// bytes.
void PrintTo(const Outage& o, std::ostream* os) { *os << o.what; }

}  // namespace


// The first two outages also delete the saved file, so recovery there means writing everything
// again from memory.
const Outage kOutages[] = {
    {"FolderRemoved", [](const std::string& f) { fs::remove_all(f); },
     [](const std::string& f) { fs::create_directory(f); }},
    {"FolderReplacedByAFile",
     [](const std::string& f) {
       fs::remove_all(f);
       writeFile(f, "");
     },
     [](const std::string& f) {
       fs::remove(f);
       fs::create_directory(f);
     }},
    {"FolderReadOnly",
     [](const std::string& f) { fs::permissions(f, fs::perms::owner_read | fs::perms::owner_exec); },
     [](const std::string& f) { fs::permissions(f, fs::perms::owner_all); }},
};

class StoreOutage : public testing::TestWithParam<Outage> {};

TEST_P(StoreOutage, FailedSavesKeepValuesLogOnceAndRecover) {
  const Outage& o = GetParam();
  TempFolder dir;
  const std::string folder = dir.path() + "/saves";
  // Declared after dir and before store, so the store closes first, the capabilities come back
  // next and the folder is removed last.
  WithoutPermissionOverride asPlainUser;
  auto store = KeyValueStore::open(folder, kName);
  ASSERT_TRUE(store->setAndFlush("gold", int32_t{5}));

  o.start(folder);
  if (canCreateFileIn(folder)) {
    // TempFolder restores permissions on its own top folder only, so a read-only subfolder has to
    // be opened up here before the skip.
    o.end(folder);
    GTEST_SKIP() << "cannot take write access away in this environment";
  }
  engine::LogCapture cap;
  EXPECT_FALSE(store->setAndFlush("gold", int32_t{6}));
  EXPECT_FALSE(store->setAndFlush("hints", int32_t{2}));
  // Nothing new was set since the last attempt; the flush still fails because the earlier changes
  // are pending.
  EXPECT_FALSE(store->flush());
  ASSERT_EQ(cap.lines().size(), 1u) << "one line for the outage, not one per save";
  EXPECT_NE(cap.lines()[0].find("save failed"), std::string::npos) << cap.lines()[0];
  EXPECT_EQ(store->get("gold")->integer(), 6);
  EXPECT_EQ(store->get("hints")->integer(), 2);
  EXPECT_TRUE(store->hasUnsavedChanges());

  o.end(folder);
  // Only volume is new, but gold and hints are still unsaved, so this one save must write all
  // three.
  EXPECT_TRUE(store->setAndFlush("volume", 0.5));
  ASSERT_EQ(cap.lines().size(), 2u);
  EXPECT_NE(cap.lines()[1].find("saving works again"), std::string::npos) << cap.lines()[1];

  // Closes the store before the reopen, and empties the capture after that, so the check below
  // sees only the reopen's messages.
  store.reset();
  cap.clear();
  store = KeyValueStore::open(folder, kName);
  EXPECT_TRUE(cap.lines().empty());
  ASSERT_EQ(store->size(), 3u);
  EXPECT_EQ(store->get("gold")->integer(), 6);
  EXPECT_EQ(store->get("volume")->number(), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Outages, StoreOutage, testing::ValuesIn(kOutages),
                         [](const testing::TestParamInfo<Outage>& i) { return std::string(i.param.what); });

TEST(StoreWriteFailure, FolderThatCannotBeCreatedLeavesAWorkingMemoryStore) {
  TempFolder dir;
  writeFile(dir.path() + "/file", "");
  engine::LogCapture cap;
  // A path below a regular file cannot be created even by root, so this test needs no change of
  // capabilities.
  auto store = KeyValueStore::open(dir.path() + "/file/saves", kName);
  ASSERT_NE(store, nullptr);
  store->set("gold", int32_t{9});
  EXPECT_FALSE(store->flush());
  EXPECT_EQ(store->get("gold")->integer(), 9);
  // The line comes from the folder failure; open and the failed flush together must log no more
  // than that.
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_NE(cap.lines()[0].find("cannot create folder"), std::string::npos) << cap.lines()[0];
}
