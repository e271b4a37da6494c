/*
 * Loads asset files through a worker and takes the results over on the thread that calls update().
 * Paths are checked and queued, start turns a queue into a run with one job per file, handle
 * stores each result, and advance closes the run's entries in order, building a bundle when its
 * last file is in. Two runs, run and storeRun, can be active together; they share the worker and
 * are told apart by run id. A file that fails is logged and still counted, so it does not hold up
 * the load.
 */
#include "engine/assets/asset_library.h"

#include <chrono>
#include <system_error>

#include "engine/assets/asset_paths.h"
#include "engine/assets/library_impl.h"
#include "engine/core/log.h"
#include "engine/symbols/bundle_files.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
// Main-thread time update() may spend taking over finished files (at least one per call).
constexpr auto kUpdateBudget = std::chrono::milliseconds(4);
// Lockstep updates wait this long for one file before giving up on that tick.
constexpr auto kLockstepWait = std::chrono::milliseconds(30000);
}  // namespace

// folder must be declared before root, and root before worker: each is built from the one before,
// and C++ initialises members in declaration order, whatever this list says.
AssetLibrary::Impl::Impl(std::string folderPath)
    : folder(std::move(folderPath)), root(canonicalFolder(folder)), worker(root) {
  store.lib = this;
}

// Goes through the whole list even after a refusal, so each bad path is logged, and the accepted
// ones still land in out. The caller decides whether to keep that partial list.
bool AssetLibrary::Impl::keepSafe(const std::vector<std::string>& paths, std::vector<std::string>* out) {
  bool all = true;
  for (const auto& p : paths) {
    std::string why;
    if (isSafeRelativePath(p, &why)) {
      out->push_back(p);
    } else {
      logLine("assets: refused path '", p, "': ", why);
      all = false;
    }
  }
  return all;
}

void AssetLibrary::Impl::start(std::optional<LoadRun>& slot, std::vector<QueueEntry> entries,
                               ProgressFn onProgress) {
  // Nothing to load: the callback gets 1.0 before start returns, and the slot stays empty.
  if (entries.empty()) {
    if (onProgress) onProgress(1.0);
    return;
  }
  uint64_t id = nextRunId++;
  std::vector<LoadJob> jobs;
  for (size_t e = 0; e < entries.size(); ++e) {
    for (const auto& path : entries[e].paths) {
      LoadJob job;
      job.run = id;
      job.entry = e;
      job.path = path;
      job.kind = entries[e].bundle ? bundleFileKind(path, entries[e].name) : otherAssetKind(path);
      job.bundle = entries[e].name;
      jobs.push_back(std::move(job));
    }
  }
  // The jobs hold their own copies of path and name, because the entries move into the run here.
  slot.emplace(id, std::move(entries), std::move(onProgress));
  worker.submit(std::move(jobs));
}

void AssetLibrary::Impl::update() {
  if (updating) return;  // a callback calling update() again must not reorder deliveries
  updating = true;
  if (store.restorePending) {
    // Cleared before the listeners run, so a restore requested by one of them stays pending for
    // the next update.
    store.restorePending = false;
    // Looked up one by one: a listener may add or remove listeners, itself included.
    std::vector<int> ids;
    for (const auto& [id, fn] : store.restoredListeners) ids.push_back(id);
    for (int id : ids) {
      auto it = store.restoredListeners.find(id);
      if (it == store.restoredListeners.end() || !it->second) continue;
      // Called through a copy, since a listener that removes itself would otherwise destroy the
      // function while it runs.
      auto fn = it->second;
      fn();
    }
  }
  for (auto* slot : {&run, &storeRun}) {
    // The opening 0.0 comes from the first update after the start, not from inside loadQueue.
    if (*slot && !(*slot)->reportedAny()) (*slot)->report(0.0);
    advance(*slot);  // entries without files complete without any result
  }
  auto begin = std::chrono::steady_clock::now();
  LoadResult r;
  if (lockstep) {
    // In lockstep one update takes at most one file and waits for it, so progress per tick depends
    // less on disk speed. After a timeout the run stays in place and the next update waits again.
    if ((run || storeRun) && worker.waitPoll(&r, kLockstepWait)) handle(r);
    else if (run || storeRun) logLine("assets: no file finished within ", kLockstepWait.count(), " ms");
    updating = false;
    return;
  }
  // The budget is checked after each file, so it can be overrun: with files of 3 ms each, two are
  // handled and the loop stops at 6 ms.
  while ((run || storeRun) && worker.poll(&r)) {
    handle(r);
    if (std::chrono::steady_clock::now() - begin >= kUpdateBudget) break;
  }
  updating = false;
}

void AssetLibrary::Impl::handle(LoadResult& r) {
  std::optional<LoadRun>* slot = nullptr;
  if (run && run->id() == r.run) slot = &run;
  else if (storeRun && storeRun->id() == r.run) slot = &storeRun;
  if (!slot) return;  // cannot happen: runs end only after all their files
  // The result is credited to the run's current entry, so this relies on results arriving entry by
  // entry, in the order start submitted the jobs.
  LoadRun& lr = **slot;
  if (!r.error.empty()) {
    logLine("assets: cannot load '", r.path, "': ", r.error);
  } else if (lr.currentEntry().bundle) {
    lr.kept.push_back(std::move(r));
  } else {
    store.keep(r);
  }
  lr.fileDone();
  // When the entry is complete, advance does the reporting instead, so one file does not report
  // twice.
  if (!lr.entryComplete()) lr.report(lr.value());
  // advance may destroy the run that lr refers to, so lr must not be used after this call.
  advance(*slot);
}

void AssetLibrary::Impl::advance(std::optional<LoadRun>& slot) {
  // A loop, because one file can close several entries: those without files are complete as soon
  // as their turn comes.
  while (slot && slot->entryComplete()) {
    QueueEntry& entry = slot->currentEntry();
    // entry refers to the run's current entry, so the bundle has to be built before nextEntry
    // moves on.
    if (entry.bundle) registerBundle(entry, slot->kept);
    slot->nextEntry();
    if (slot->finished()) {
      // Dropped before the final report, so the callback may queue and start the next load.
      auto onProgress = slot->takeCallback();
      slot.reset();
      if (onProgress) onProgress(1.0);
      return;
    }
    slot->report(slot->value());
  }
}

// Sorts the entry's files by the type they decoded to and builds one bundle from them. Only the
// symbol data is essential; a missing picture costs just the images that need it. The lists point
// into files, so that vector must not change size here.
void AssetLibrary::Impl::registerBundle(const QueueEntry& entry, std::vector<LoadResult>& files) {
  SymbolData* symbols = nullptr;
  std::vector<LoadResult*> atlases, pictures;
  for (auto& f : files) {
    if (auto* d = std::get_if<SymbolData>(&f.data)) symbols = d;
    else if (std::holds_alternative<Atlas>(f.data)) atlases.push_back(&f);
    else if (std::holds_alternative<PixelImage>(f.data)) pictures.push_back(&f);
  }
  if (!symbols) {
    logLine("assets: bundle '", entry.name, "' not registered: its symbol data (", entry.name,
            ".bytes) did not load");
    return;
  }
  auto toTexture = [](LoadResult* f) {
    TexturePtr t = Texture::fromImage(std::move(std::get<PixelImage>(f->data)));
    t->debugName = f->path;
    // Emptying the result marks the picture as used: later atlas lookups and the loose pass below
    // skip it.
    f->data = std::monostate{};
    return t;
  };
  std::vector<AtlasPage> pages;
  for (LoadResult* a : atlases) {
    Atlas& atlas = std::get<Atlas>(a->data);
    // The folder part of the atlas path, slash included: for "ui/a.xml" with the picture "a.png",
    // dir is "ui/" and expected is "ui/a.png".
    std::string_view dir = std::string_view(a->path).substr(0, a->path.size() - assetFileName(a->path).size());
    std::string expected = std::string(dir) + atlas.imagePath;
    LoadResult* picture = nullptr;
    for (LoadResult* p : pictures)
      if (std::holds_alternative<PixelImage>(p->data) && p->path == expected) picture = p;
    if (!picture) {
      // The picture may be listed under another folder; its file name still identifies it.
      for (LoadResult* p : pictures)
        if (std::holds_alternative<PixelImage>(p->data) && assetFileName(p->path) == atlas.imagePath)
          picture = p;
    }
    if (!picture) {
      // Still registered: its images log and come out empty when created.
      logLine("assets: bundle '", entry.name, "': atlas picture '", expected, "' of '", a->path,
              "' did not load");
      pages.push_back({nullptr, std::move(atlas)});
      continue;
    }
    pages.push_back({toTexture(picture), std::move(atlas)});
  }
  std::map<std::string, TexturePtr> loose;
  for (LoadResult* p : pictures) {
    if (!std::holds_alternative<PixelImage>(p->data)) continue;  // used as an atlas page
    // Loose pictures are keyed by base name alone, so when two share one, the later file wins.
    std::string name = assetBaseName(p->path);
    if (loose.count(name)) logLine("assets: bundle '", entry.name, "': picture '", p->path, "' replaces another named '", name, "'");
    loose[name] = toTexture(p);
  }
  auto bundle = Bundle::create(entry.name, std::move(*symbols), std::move(pages), std::move(loose), entry.fps);
  if (!bundle) {
    logLine("assets: bundle '", entry.name, "' could not be built");
    return;
  }
  // The bundle becomes visible to getBundle and the create methods only here, fully built; a
  // failure above leaves no entry, and the load goes on.
  bundles[entry.name] = std::move(bundle);
}

// ---- AssetLibrary ----

AssetLibrary::AssetLibrary(std::string assetFolder)
    : impl_(std::make_unique<Impl>(std::move(assetFolder))), others_(&impl_->store) {}

// std::unique_ptr needs the complete Impl to delete it, so the destructor is defined here, where
// library_impl.h is included.
AssetLibrary::~AssetLibrary() = default;

const std::string& AssetLibrary::folder() const { return impl_->folder; }

bool AssetLibrary::isSafeAssetPath(std::string_view path) { return isSafeRelativePath(path); }

bool AssetLibrary::fileExists(std::string_view relativePath) const {
  std::string why;
  if (!isSafeRelativePath(relativePath, &why)) {
    logLine("assets: refused path '", relativePath, "': ", why);
    return false;
  }
  fs::path full;
  // The first test sees only the path itself; this one resolves it against the root folder, and
  // the resolved path is what gets looked up on disk.
  if (!resolveInsideFolder(impl_->root, relativePath, &full, &why)) {
    logLine("assets: refused path '", relativePath, "': ", why);
    return false;
  }
  // With an error code the query does not throw; a file system error simply gives false.
  std::error_code ec;
  return fs::is_regular_file(full, ec);
}

// Queues the whole bundle or nothing: the entry is built aside and joins the queue only after the
// last check. Names must be unique among loaded and queued bundles, because a finished bundle is
// stored under its name.
bool AssetLibrary::enqueueBundle(const std::string& name, const std::vector<std::string>& files, float fps) {
  if (impl_->run) {
    logLine("assets: bundle '", name, "' not queued: a load is running");
    return false;
  }
  if (!isPlainFileName(name)) {
    logLine("assets: bundle '", name, "' not queued: not a plain file name");
    return false;
  }
  if (impl_->bundles.count(name)) {
    logLine("assets: bundle '", name, "' not queued: already loaded");
    return false;
  }
  for (const auto& e : impl_->queue) {
    if (e.name == name) {
      logLine("assets: bundle '", name, "' not queued: already queued");
      return false;
    }
  }
  QueueEntry entry;
  entry.bundle = true;
  entry.name = name;
  entry.fps = fps;
  if (!Impl::keepSafe(files, &entry.paths)) {
    logLine("assets: bundle '", name, "' not queued: it lists a refused path");
    return false;
  }
  impl_->queue.push_back(std::move(entry));
  return true;
}

bool AssetLibrary::enqueue(const std::vector<std::string>& paths) {
  if (impl_->run) {
    logLine("assets: ", paths.size(), " file(s) not queued: a load is running");
    return false;
  }
  // False means at least one path was refused; the accepted ones are queued all the same.
  return Impl::keepSafe(paths, &impl_->queuedOthers);
}

void AssetLibrary::loadQueue(ProgressFn onProgress) {
  if (impl_->run) {
    logLine("assets: loadQueue refused: a load is running");
    return;
  }
  // Both queues are emptied before start, so files queued after this load belong to the next one.
  // The clear() is needed because a moved-from vector has no guaranteed content.
  std::vector<QueueEntry> entries = std::move(impl_->queue);
  impl_->queue.clear();
  // Files outside bundles share one last entry, so they are submitted after the bundles.
  if (!impl_->queuedOthers.empty()) {
    QueueEntry others;
    others.paths = std::move(impl_->queuedOthers);
    entries.push_back(std::move(others));
  }
  impl_->queuedOthers.clear();
  impl_->start(impl_->run, std::move(entries), std::move(onProgress));
}

// Covers only the caller's queue, not storeRun. It is already false inside the final progress
// callback, because advance drops the run first.
bool AssetLibrary::isLoading() const { return impl_->run.has_value(); }

void AssetLibrary::update() { impl_->update(); }

void AssetLibrary::setLockstep(bool on) { impl_->lockstep = on; }

std::shared_ptr<Bundle> AssetLibrary::getBundle(std::string_view name) const {
  auto it = impl_->bundles.find(name);
  return it == impl_->bundles.end() ? nullptr : it->second;
}

void AssetLibrary::removeBundle(std::string_view name) {
  auto it = impl_->bundles.find(name);
  if (it == impl_->bundles.end()) {
    logLine("assets: removeBundle: no bundle '", name, "' is loaded");
    return;
  }
  // Textures go when the last node showing them goes; the library holds no more references.
  impl_->bundles.erase(it);
}

std::vector<std::string> AssetLibrary::bundleNames() const {
  std::vector<std::string> names;
  for (const auto& [name, b] : impl_->bundles) names.push_back(name);
  return names;
}

namespace {
// The first bundle in map order that has the name wins, so a name present in two bundles comes
// from the earlier one. With no match the result is null. The begin() in the return type is never
// evaluated, so an empty map does no harm.
template <class Has, class Make>
auto createFrom(NameMap<std::shared_ptr<Bundle>>& bundles, std::string_view kind, std::string_view name,
                Has has, Make make) -> decltype(make(*bundles.begin()->second)) {
  for (auto& [bundleName, b] : bundles)
    if (has(*b)) return make(*b);
  logLine("assets: no loaded bundle has ", kind, " '", name, "'");
  return nullptr;
}
}  // namespace

// The lookup and the creation use the same name on the same bundle; the other create methods
// follow this pattern with their own pair of calls.
std::shared_ptr<Clip> AssetLibrary::createClip(std::string_view name) {
  return createFrom(impl_->bundles, "clip", name, [&](Bundle& b) { return b.hasClip(name); },
                    [&](Bundle& b) { return b.createClip(name); });
}

std::shared_ptr<Sprite> AssetLibrary::createSprite(std::string_view name) {
  return createFrom(impl_->bundles, "sprite", name, [&](Bundle& b) { return b.hasSprite(name); },
                    [&](Bundle& b) { return b.createSprite(name); });
}

std::shared_ptr<Image> AssetLibrary::createImage(std::string_view name) {
  return createFrom(impl_->bundles, "image", name, [&](Bundle& b) { return b.hasImage(name); },
                    [&](Bundle& b) { return b.createImage(name); });
}

std::shared_ptr<Button> AssetLibrary::createButton(std::string_view name) {
  return createFrom(impl_->bundles, "button", name, [&](Bundle& b) { return b.hasButton(name); },
                    [&](Bundle& b) { return b.createButton(name); });
}

std::shared_ptr<NineSlice> AssetLibrary::createNineSlice(std::string_view name) {
  return createFrom(impl_->bundles, "nine-slice image", name, [&](Bundle& b) { return b.hasNineSlice(name); },
                    [&](Bundle& b) { return b.createNineSlice(name); });
}

// others_ was built on the store inside impl_, so the returned reference must not outlive the
// library.
OtherAssets& AssetLibrary::others() { return others_; }

void AssetLibrary::restoreTextures() {
  // Bundle textures keep their pixels on the CPU and upload themselves again on next use.
  others_.restoreTextures();
}

}  // namespace engine
