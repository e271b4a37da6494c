/*
 * Damages, removes or litters the files of a small store on disk, reopens it and checks the value
 * read, the log line and the files left in the folder. The helper that builds the store closes it
 * before returning, so tests edit files nobody holds open. Its main file holds 2 and its backup 1,
 * so the number read back tells which file it came from. Log capture starts before the open under
 * test, because recovery happens and is reported there.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "engine/core/log.h"
#include "engine/storage/key_value_store.h"
#include "temp_folder.h"

using engine::KeyValueStore;

namespace {

constexpr const char* kName = "com.quillmere.tovu13.0";

struct Damage {
  const char* what;
  // Takes the intact file's bytes and returns the damaged ones; the caller writes them back.
  std::function<std::string(const std::string&)> apply;
  const char* reason;  // expected in the log line
};

std::vector<Damage> damages() {
  // Each reason must match what the reader reports first for that damage. In the cut after the
  // header, the newline search starts at offset 12, so an earlier newline is passed over; if none
  // were found, npos + 1 would wrap to 0 and empty the file.
  return {
      {"emptied", [](const std::string&) { return std::string(); }, "empty file"},
      {"cut in the header", [](const std::string& s) { return s.substr(0, 5); }, "truncated header"},
      {"cut after the header", [](const std::string& s) { return s.substr(0, s.find('\n', 12) + 1); },
       "truncated"},
      {"cut mid-payload", [](const std::string& s) { return s.substr(0, s.size() - 9); }, "truncated"},
      {"last byte lost", [](const std::string& s) { return s.substr(0, s.size() - 1); }, "truncated"},
      {"payload byte flipped",
       [](std::string s) {
         // Flips one bit and keeps the length, so the size checks pass and the checksum has to
         // catch it; a '1' (0x31) would become '5' (0x35).
         s[s.size() - 3] ^= 0x04;
         return s;
       },
       "bad checksum"},
      {"unknown version",
       [](std::string s) { return s.replace(0, 9, "tovu-kv 9"); }, "unknown version 9"},
      {"garbage",
       [](const std::string&) {
         // The fixed seed gives the same 512 bytes on every run.
         std::mt19937 rng(7);
         std::string g(512, '\0');
         for (auto& c : g) c = static_cast<char>(rng());
         return g;
       },
       "not a store file"},
      {"some other format", [](const std::string&) { return std::string("{\"gold\": 5}\n"); },
       "not a store file"},
  };
}

// A store whose main file holds gold=2 and, when `withBackup`, a backup holding gold=1.
std::string makeStore(const TempFolder& dir, bool withBackup) {
  // The second save turns the first version into the backup; a lone save leaves none. EXPECT is
  // used because ASSERT needs a function returning void.
  auto store = KeyValueStore::open(dir.path(), kName);
  if (withBackup) {
    EXPECT_TRUE(store->setAndFlush("gold", int32_t{1}));
  }
  EXPECT_TRUE(store->setAndFlush("gold", int32_t{2}));
  return store->path();
}

// Matches set-aside main and backup files alike, and returns full paths ready for readFile.
std::vector<std::string> keptAside(const TempFolder& dir) {
  std::vector<std::string> out;
  for (const auto& e : dir.entries())
    if (e.find(".corrupt-") != std::string::npos) out.push_back(dir.path() + "/" + e);
  return out;
}

}  // namespace

TEST(StoreRecovery, DamagedFileFallsBackToBackupOrEmptyAndIsKeptAside) {
  for (const bool withBackup : {true, false}) {
    for (const auto& d : damages()) {
      // Nine damages, with and without a backup, make 18 cases in one test; the trace tells which
      // one failed.
      SCOPED_TRACE(std::string(d.what) + (withBackup ? ", with backup" : ", no backup"));
      TempFolder dir;
      const std::string path = makeStore(dir, withBackup);
      const std::string broken = d.apply(readFile(path));
      writeFile(path, broken);

      engine::LogCapture cap;
      auto store = KeyValueStore::open(dir.path(), kName);
      ASSERT_EQ(cap.lines().size(), 1u);
      const std::string& line = cap.lines()[0];
      EXPECT_NE(line.find(d.reason), std::string::npos) << line;
      EXPECT_NE(line.find(path), std::string::npos) << line;
      if (withBackup) {
        ASSERT_NE(store->get("gold"), nullptr);
        EXPECT_EQ(store->get("gold")->integer(), 1);
        EXPECT_NE(line.find("restored 1 keys"), std::string::npos) << line;
      } else {
        EXPECT_EQ(store->size(), 0u);
        EXPECT_NE(line.find("starting empty"), std::string::npos) << line;
      }

      const auto aside = keptAside(dir);
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_EQ(readFile(aside[0]), broken);
      // Dropping the folder's length plus one for the slash leaves the bare file name, which the
      // log must mention.
      EXPECT_NE(line.find(aside[0].substr(dir.path().size() + 1)), std::string::npos) << line;

      // The recovered state is on disk again: the next open is quiet and reads the same.
      store.reset();
      // Forgets the recovery line, so that the check below covers the second open alone.
      cap.clear();
      store = KeyValueStore::open(dir.path(), kName);
      EXPECT_TRUE(cap.lines().empty());
      EXPECT_EQ(store->size(), withBackup ? 1u : 0u);
    }
  }
}

TEST(StoreRecovery, BrokenBackupTooGivesEmptyStoreAndKeepsBothAside) {
  TempFolder dir;
  const std::string path = makeStore(dir, true);
  const std::string brokenBak = readFile(path + ".bak").substr(0, 20);
  writeFile(path, "broken main");
  writeFile(path + ".bak", brokenBak);

  engine::LogCapture cap;
  auto store = KeyValueStore::open(dir.path(), kName);
  EXPECT_EQ(store->size(), 0u);
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_NE(cap.lines()[0].find("backup unreadable too"), std::string::npos) << cap.lines()[0];
  std::vector<std::string> contents;
  for (const auto& p : keptAside(dir)) contents.push_back(readFile(p));
  // The names don't tell which file came first, so contents are sorted. The expected list relies
  // on "broken main" sorting before the backup's "tovu-kv" header.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"broken main", brokenBak}));
}

TEST(StoreRecovery, MissingMainFileIsRestoredFromBackup) {
  TempFolder dir;
  const std::string path = makeStore(dir, true);
  std::filesystem::remove(path);
  engine::LogCapture cap;
  auto store = KeyValueStore::open(dir.path(), kName);
  ASSERT_NE(store->get("gold"), nullptr);
  EXPECT_EQ(store->get("gold")->integer(), 1);
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_NE(cap.lines()[0].find("file missing; restored"), std::string::npos) << cap.lines()[0];
  // No save was made here, so open itself must have written the main file back.
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(StoreRecovery, AnEarlierKeptAsideFileIsNeverOverwritten) {
  TempFolder dir;
  const std::string path = makeStore(dir, false);
  std::vector<std::string> brokenVersions = {"first broken", "second broken", "third broken"};
  for (const auto& b : brokenVersions) {
    writeFile(path, b);
    engine::LogCapture cap;
    // The returned store is dropped at once, so it is closed before the next round breaks the file
    // again.
    KeyValueStore::open(dir.path(), kName);
  }
  std::vector<std::string> contents;
  for (const auto& p : keptAside(dir)) contents.push_back(readFile(p));
  std::sort(contents.begin(), contents.end());
  std::sort(brokenVersions.begin(), brokenVersions.end());
  EXPECT_EQ(contents, brokenVersions);
}

TEST(StoreRecovery, StrayTemporaryFilesAreRemovedOnOpen) {
  TempFolder dir;
  const std::string path = makeStore(dir, true);
  writeFile(path + ".tmp-4242", "half a write");
  writeFile(path + ".bak.tmp-17", "half a backup");
  // Looks like a temporary file but ends in a word instead of a number, so it must stay.
  writeFile(path + ".tmp-notes", "not ours");
  writeFile(dir.path() + "/other.kv.tmp-1", "another store's");
  engine::LogCapture cap;
  auto store = KeyValueStore::open(dir.path(), kName);
  EXPECT_TRUE(cap.lines().empty());
  EXPECT_EQ(store->get("gold")->integer(), 2);
  const std::string n = kName;
  // The comparison is ordered: entries() has to list the names sorted, as here.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{n + ".kv", n + ".kv.bak", n + ".kv.tmp-notes",
                                                     "other.kv.tmp-1"}));
}
