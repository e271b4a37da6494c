// The game's saved state: one named, persistent map from string keys to typed Values, kept
// in a single file <folder>/<name>.kv (plus <name>.kv.bak, the previous good version).
//   auto store = engine::KeyValueStore::open(engine::KeyValueStore::defaultFolder(), "my.game");
//   store->set("gold", int32_t{120});        // memory only
//   store->setAndFlush("volume", 0.5);      // and written durably now
//   if (const engine::Value* v = store->get("gold")) gold = v->integer();
// Every flush writes the whole map to a temporary file, syncs it, and renames it over the
// store file, so a crash leaves either the old or the new state, never a mix. A broken
// file found on open is kept aside as <name>.kv.corrupt-<time> and the backup is used.
// Not thread-safe; open each store name once per process.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/store_format.h"
#include "engine/storage/value.h"

namespace engine {

class KeyValueStore {
 public:
  // Never null: when the folder cannot be created or read, the store still works in memory
  // and every flush retries the write (the first failure is logged).
  static std::unique_ptr<KeyValueStore> open(const std::string& folder, const std::string& name);

  // $TOVU_STORE_DIR, else $XDG_DATA_HOME/tovu, else $HOME/.local/share/tovu.
  // open() creates missing folders with mode 0700.
  static std::string defaultFolder();

  // The file stem for a store name: only [A-Za-z0-9._-] survive, anything else becomes '_',
  // so no name can leave the folder ("." and ".." included).
  static std::string sanitizeName(std::string_view name);

  // Writes pending changes, if any.
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  // Null when the key is absent. The pointer lives until the key is next set or removed.
  const Value* get(std::string_view key) const;
  // Memory only. Setting a None value removes the key.
  void set(std::string_view key, Value value);
  // Returns whether the key was there.
  bool remove(std::string_view key);
  std::vector<std::string> keys() const;  // sorted
  size_t size() const { return values_.size(); }

  // Writes the whole map durably now. False when the write failed: the values stay in memory
  // and the next flush tries again.
  bool flush();
  bool setAndFlush(std::string_view key, Value value);

  bool hasUnsavedChanges() const { return dirty_; }
  const std::string& path() const { return path_; }

 private:
  KeyValueStore(std::string folder, std::string fileName);
  void load();
  void noteWriteFailure(const std::string& reason);
  // Makes <name>.kv.bak a copy of the current main file. Never fails the save: an obstacle at
  // that name is kept aside (logged) and the save goes on without a backup if need be.
  void saveBackup();

  std::string folder_;
  std::string fileName_;  // <safe name>.kv
  std::string path_;
  ValueMap values_;
  bool dirty_ = false;
  bool mainIsGood_ = false;  // the file at path_ is a complete version we read or wrote
  bool failing_ = false;     // the last write failed; its log line is already out
  bool backupFailing_ = false;  // the last backup could not be written; logged once
};

}  // namespace engine
