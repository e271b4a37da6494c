// Shared by the bundle tests: where the built assets are, a bundle's files, and waiting for
// the asset library's loader threads.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace art_test {

inline const std::string kAssets = TOVU_BINARY_DIR "/assets";

// The triple of bundle `name`, as the game queues it.
inline std::vector<std::string> bundleFiles(const std::string& name) {
  std::vector<std::string> files;
  for (const char* ext : {".xml", ".png", ".bytes"}) files.push_back(name + "/" + name + ext);
  return files;
}

// The common level bundle with its fifteen loose pictures.
inline std::vector<std::string> commonFiles() {
  auto files = bundleFiles("LevelCommonMenu");
  for (const char* n : {"img_bgGreen", "img_bgYellow", "img_manDie", "img_left", "img_right", "img_light",
                        "img_fight1", "img_fight2", "img_b1", "img_b2", "img_y1", "img_y2", "img_y3", "img_y4",
                        "img_y5"})
    files.push_back(std::string("LevelCommonMenu/big_images/") + n + ".png");
  return files;
}

// The files of the list that the build has not made, separated by blanks.
inline std::string missingOf(const std::vector<std::string>& files) {
  std::string missing;
  for (const auto& f : files)
    if (!std::filesystem::exists(std::filesystem::path(kAssets) / f)) missing += f + " ";
  return missing;
}

// Runs `step` (with real time in between for the loader threads) until `done`; false after 20 s.
inline bool waitFor(const std::function<void()>& step, const std::function<bool()>& done) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    step();
  }
  return true;
}

}  // namespace art_test
