// Private state of AssetLibrary and its other-assets store (one object, main thread only,
// except the worker, which only sees jobs and returns results).
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_library.h"
#include "engine/assets/load_run.h"
#include "engine/assets/load_worker.h"

namespace engine {

template <class T>
using NameMap = std::map<std::string, T, std::less<>>;

struct OtherAssets::Impl {
  AssetLibrary::Impl* lib = nullptr;
  NameMap<std::shared_ptr<Sound>> sounds;
  NameMap<XmlDoc> xml;
  NameMap<TexturePtr> textures;
  NameMap<std::string> json;
  std::vector<std::string> queue;  // the store's own queue
  std::map<int, std::function<void()>> restoredListeners;
  int nextListener = 1;
  bool restorePending = false;

  // Stores one decoded file under its base name, replacing what was held under it.
  void keep(LoadResult& r);
};

struct AssetLibrary::Impl {
  explicit Impl(std::string folderPath);

  std::string folder;
  std::filesystem::path root;
  OtherAssets::Impl store;
  NameMap<std::shared_ptr<Bundle>> bundles;
  std::vector<QueueEntry> queue;          // bundle entries, in queue order
  std::vector<std::string> queuedOthers;  // joins the queue as its last entry
  std::optional<LoadRun> run;             // the library's load
  std::optional<LoadRun> storeRun;        // the store's own load
  uint64_t nextRunId = 1;
  bool lockstep = false;
  bool updating = false;
  // Declared last: destroyed (and joined) first, while everything it might touch still exists.
  LoadWorker worker;

  // Keeps the safe paths (logging each refused one); false when any was refused.
  static bool keepSafe(const std::vector<std::string>& paths, std::vector<std::string>* out);
  // Starts a load of entries in slot; an empty list reports 1 at once.
  void start(std::optional<LoadRun>& slot, std::vector<QueueEntry> entries, ProgressFn onProgress);
  void update();
  void handle(LoadResult& r);
  // Finishes complete entries of slot and reports; drops the run after its final report.
  void advance(std::optional<LoadRun>& slot);
  void registerBundle(const QueueEntry& entry, std::vector<LoadResult>& files);
};

}  // namespace engine
