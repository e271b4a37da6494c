/*
 * Keeps sounds, XML documents, textures and JSON text in one map per kind, looked up by base name.
 * enqueue collects checked paths, loadQueue turns them into a load in the library's storeRun slot,
 * and keep stores a decoded file. The run belongs to the library, so the queue methods reach it
 * through impl_->lib.
 */
#include "engine/assets/asset_paths.h"
#include "engine/assets/library_impl.h"
#include "engine/core/log.h"

namespace engine {

namespace {
template <class T>
T findIn(const NameMap<T>& map, std::string_view name) {
  auto it = map.find(name);
  return it == map.end() ? T{} : it->second;
}

template <class T>
void removeFrom(NameMap<T>& map, std::string_view kind, std::string_view name) {
  auto it = map.find(name);
  if (it == map.end()) {
    logLine("assets: no ", kind, " '", name, "' to remove");
    return;
  }
  // Only the map's reference goes: a sound or document still held by a caller stays alive.
  map.erase(it);
}
}  // namespace

void OtherAssets::Impl::keep(LoadResult& r) {
  // "a/click.mp3" and "b/click.wav" both become "click", so the later one replaces the earlier; a
  // texture named "click" sits beside them in its own map.
  std::string name = assetBaseName(r.path);
  if (auto* img = std::get_if<PixelImage>(&r.data)) {
    TexturePtr t = Texture::fromImage(std::move(*img));
    t->debugName = r.path;
    textures[name] = std::move(t);
  } else if (auto* s = std::get_if<std::shared_ptr<Sound>>(&r.data)) {
    sounds[name] = std::move(*s);
  } else if (auto* x = std::get_if<XmlDocPtr>(&r.data)) {
    xml[name] = std::move(*x);
  } else if (auto* j = std::get_if<std::string>(&r.data)) {
    json[name] = std::move(*j);
  }
}

std::shared_ptr<Sound> OtherAssets::getSound(std::string_view name) const { return findIn(impl_->sounds, name); }
XmlDoc OtherAssets::getXml(std::string_view name) const { return findIn(impl_->xml, name); }
TexturePtr OtherAssets::getTexture(std::string_view name) const { return findIn(impl_->textures, name); }

const std::string* OtherAssets::getJson(std::string_view name) const {
  auto it = impl_->json.find(name);
  // The pointer leads into the map: it dangles once removeJson drops the name, and loading another
  // file of that name changes the text behind it.
  return it == impl_->json.end() ? nullptr : &it->second;
}

void OtherAssets::removeSound(std::string_view name) { removeFrom(impl_->sounds, "sound", name); }
void OtherAssets::removeXml(std::string_view name) { removeFrom(impl_->xml, "XML document", name); }
void OtherAssets::removeTexture(std::string_view name) { removeFrom(impl_->textures, "texture", name); }
void OtherAssets::removeJson(std::string_view name) { removeFrom(impl_->json, "JSON text", name); }

bool OtherAssets::enqueue(const std::vector<std::string>& paths) {
  if (impl_->lib->storeRun) {
    logLine("assets: ", paths.size(), " file(s) not queued: the other-assets load is running");
    return false;
  }
  return AssetLibrary::Impl::keepSafe(paths, &impl_->queue);
}

void OtherAssets::loadQueue(ProgressFn onProgress) {
  auto* lib = impl_->lib;
  if (lib->storeRun) {
    logLine("assets: other-assets loadQueue refused: a load is running");
    return;
  }
  // One entry per file: progress steps by 1 / files.
  std::vector<QueueEntry> entries;
  // Four files give four entries, so progress reads 0.25, 0.5, 0.75 and 1.
  for (auto& p : impl_->queue) {
    QueueEntry e;
    e.paths.push_back(std::move(p));
    entries.push_back(std::move(e));
  }
  // Emptied before start, because an empty load runs the callback at once, and files queued from
  // there must survive.
  impl_->queue.clear();
  lib->start(lib->storeRun, std::move(entries), std::move(onProgress));
}

bool OtherAssets::isLoading() const { return impl_->lib->storeRun.has_value(); }

// The request is a single flag, so repeated calls do not add up.
void OtherAssets::restoreTextures() {
  // Textures keep their pixels on the CPU, so there is nothing to re-read: they upload again
  // on next use. Listeners hear of it on the next update(), like every other delivery.
  impl_->restorePending = true;
}

int OtherAssets::addTexturesRestoredListener(std::function<void()> fn) {
  // Ids count up from 1 and are not reused after a removal, so a stale id cannot remove another
  // listener.
  int id = impl_->nextListener++;
  impl_->restoredListeners[id] = std::move(fn);
  return id;
}

void OtherAssets::removeTexturesRestoredListener(int id) { impl_->restoredListeners.erase(id); }

}  // namespace engine
