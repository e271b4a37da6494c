// The asset library: loads symbol bundles and other assets (sounds, XML, pictures, JSON)
// from the asset folder with progress reports, and builds nodes by symbol name.
//   AssetLibrary lib("/path/assets");
//   lib.enqueueBundle("CommonMenu", {"CommonMenu/CommonMenu.xml", "CommonMenu/CommonMenu.png",
//                                    "CommonMenu/CommonMenu.bytes"}, 60);
//   lib.enqueue({"level.xml", "UISound/click.mp3"});
//   lib.loadQueue([](double p) { ... });   // p runs from 0 to exactly 1, on later ticks
//   ... each tick: lib.update();           // delivers progress and results (main thread)
//   auto clip = lib.createClip("mc_loading");
//   auto click = lib.others().getSound("click");
// Files are read and decoded on one worker thread; results, registration and every callback
// come on the main thread inside update() (or inside loadQueue for an empty queue). Do not
// destroy the library from one of its own callbacks; destroying it elsewhere, even mid-load,
// drops the rest of the load without further callbacks.
// A missing or broken file is logged with its path and reason and yields nothing; the load
// still completes. Paths are never %-decoded: "%2e%2e" is a literal folder name.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "engine/audio/sound.h"
#include "engine/symbols/bundle.h"

namespace engine {

using ProgressFn = std::function<void(double)>;
using XmlDoc = std::shared_ptr<pugi::xml_document>;

// Single files fetched by base name ("UISound/click.mp3" -> "click").
class OtherAssets {
 public:
  std::shared_ptr<Sound> getSound(std::string_view name) const;
  XmlDoc getXml(std::string_view name) const;
  TexturePtr getTexture(std::string_view name) const;
  const std::string* getJson(std::string_view name) const;
  void removeSound(std::string_view name);
  void removeXml(std::string_view name);
  void removeTexture(std::string_view name);
  void removeJson(std::string_view name);

  // The store's own queue: single files, its own progress callback. Every file is one entry,
  // so progress steps by 1 / files and ends on exactly 1. Independent of the library's queue;
  // both may load at the same time. Refused (log line) while this queue loads; refused paths
  // are logged and left out (false), the others are still queued.
  bool enqueue(const std::vector<std::string>& paths);
  void loadQueue(ProgressFn onProgress);
  bool isLoading() const;

  // Called after a GPU context loss. Textures keep their pixels on the CPU and upload again on
  // next use; the restored event is raised on the next update().
  void restoreTextures();
  int addTexturesRestoredListener(std::function<void()> fn);
  void removeTexturesRestoredListener(int id);

  struct Impl;
  explicit OtherAssets(Impl* impl) : impl_(impl) {}

 private:
  Impl* impl_;
};

class AssetLibrary {
 public:
  explicit AssetLibrary(std::string assetFolder);
  ~AssetLibrary();
  AssetLibrary(const AssetLibrary&) = delete;
  AssetLibrary& operator=(const AssetLibrary&) = delete;

  const std::string& folder() const;
  // Paths are relative to the asset folder and may not leave it: false for a ".." segment, an
  // absolute path, any colon (URL schemes, drive letters), a backslash or a control character.
  // The queueing calls log every path they refuse; symlinks are checked when files are read.
  static bool isSafeAssetPath(std::string_view path);
  // True for a regular file at this relative path inside the folder (symlinks resolved);
  // an unsafe path logs and gives false. Used to pick between picture variants.
  bool fileExists(std::string_view relativePath) const;

  // Refused (log line) while loading, when the name is loaded or queued already or is not a
  // plain file name, or when any of its paths is refused. files: the atlas XML, its picture
  // and <name>.bytes, plus optional loose pictures found by base name.
  bool enqueueBundle(const std::string& name, const std::vector<std::string>& files, float fps = 60);
  // Refused (log line) while loading. These join the queue as one last entry after every
  // bundle; refused paths are logged and left out (false), the others are still queued.
  bool enqueue(const std::vector<std::string>& paths);
  // Refused (log line) while loading. An empty queue reports 1 at once.
  void loadQueue(ProgressFn onProgress);
  bool isLoading() const;
  // Main thread, once per tick: finishes decoded files and delivers progress in order.
  void update();
  // Lockstep: each update() takes exactly one finished file, waiting for the worker if need
  // be, so a load takes the same number of ticks on every run (play scripts, tests).
  void setLockstep(bool on);

  std::shared_ptr<Bundle> getBundle(std::string_view name) const;
  void removeBundle(std::string_view name);  // frees its textures
  std::vector<std::string> bundleNames() const;

  // Search every loaded bundle; null when none holds that kind and name.
  std::shared_ptr<Clip> createClip(std::string_view name);
  std::shared_ptr<Sprite> createSprite(std::string_view name);
  std::shared_ptr<Image> createImage(std::string_view name);
  std::shared_ptr<Button> createButton(std::string_view name);
  std::shared_ptr<NineSlice> createNineSlice(std::string_view name);

  OtherAssets& others();

  // Re-creates every texture after a GPU context loss (bundles first, then other assets).
  void restoreTextures();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  OtherAssets others_;
};

}  // namespace engine
