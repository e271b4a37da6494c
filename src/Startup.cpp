/*
 * Works out the game's folders from options, environment and the program's own location.
 * chooseAssetFolder takes the first source that applies, without judging an explicit choice;
 * assetFolderProblem does the judging and returns a printable line. The functions keep no state
 * between calls.
 */
#include "Startup.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <system_error>

#include "engine/core/env.h"
#include "engine/storage/key_value_store.h"

namespace fs = std::filesystem;

namespace startup {

namespace {

// A path that cannot be examined counts as no folder.
bool isFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// One line for a failed look at `path`; `what` names what it should have been.
std::string describe(const std::string& path, const char* what, const std::error_code& ec, fs::file_type type) {
  if (type == fs::file_type::not_found) return std::string(what) + " " + path + " does not exist";
  return std::string(what) + " " + path + " cannot be read: " + ec.message();
}

}  // namespace

std::string executableFolder() {
  char buf[PATH_MAX];
  // readlink adds no terminator, so one byte is kept back for it.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  return fs::path(buf).parent_path().string();
}

AssetFolder chooseAssetFolder(const std::string& fromOption) {
  if (!fromOption.empty()) return {fromOption, "--assets"};
  if (const char* env = engine::envText("TOVU_ASSETS")) return {env, "$TOVU_ASSETS"};
  std::string exe = executableFolder();
  std::string beside = exe + "/assets";
  if (isFolder(beside)) return {beside, "next to the program"};
  // For a program in /usr/bin this gives /usr/share/tovu.
  std::string installed = (fs::path(exe).parent_path() / "share" / "tovu").string();
  if (isFolder(installed)) return {installed, "the installed data folder"};
  // Neither folder was found, but a path is still returned so that a check can name it.
  return {beside, "next to the program"};
}

std::string assetFolderProblem(const std::string& folder) {
  std::error_code ec;
  fs::file_status st = fs::status(folder, ec);
  if (ec || !fs::exists(st)) return describe(folder, "asset folder", ec, st.type());
  if (!fs::is_directory(st)) return "asset folder " + folder + " is not a folder";
  std::string catalogue = (fs::path(folder) / "level.xml").string();
  st = fs::status(catalogue, ec);
  // Tested before `ec`, because a missing file may set that too and would then get the general
  // message.
  if (st.type() == fs::file_type::not_found)
    return "asset folder " + folder + " holds no level.xml: it is not the game's asset folder";
  if (ec) return describe(catalogue, "asset file", ec, st.type());
  if (!fs::is_regular_file(st)) return "asset file " + catalogue + " is not a file";
  return {};
}

std::string storeFolderFor(const std::string& fromOption, const std::string& services) {
  std::string folder = fromOption.empty() ? engine::KeyValueStore::defaultFolder() : fromOption;
  // A store in /data/save becomes /data/save/services-sim.
  if (services == "sim") folder += "/services-sim";
  return folder;
}

}  // namespace startup
