/*
 * Prepares the surroundings of a script or monkey run and hands over to the runner. Both entry
 * points set the SDL driver variables first, since SDL reads them when it starts, then settle on a
 * store folder and pass its path on. A temporary store belongs to a StoreFolder on the stack, so
 * it lasts until the run has returned its exit code and is then deleted.
 */
#include "script/ScriptMain.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "script/ScriptRunner.h"

namespace script {

namespace fs = std::filesystem;

namespace {

// No display and no sound card needed; an explicit choice in the environment wins.
void headlessDrivers() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// The given store folder, or a fresh temporary one that goes away with this.
class StoreFolder {
 public:
  // temp_ is set only for a folder made here, so the destructor does not delete a given one. If
  // mkdtemp fails, path_ stays empty, which both callers test for.
  explicit StoreFolder(const std::string& given) : path_(given) {
    if (!path_.empty()) return;
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "tovu-script-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkdtemp writes the finished name into this buffer and needs the closing NUL.
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = temp_ = buf.data();
  }
  ~StoreFolder() {
    std::error_code ec;
    if (!temp_.empty()) fs::remove_all(temp_, ec);
  }
  // A copy would delete the folder while the other object still uses it.
  StoreFolder(const StoreFolder&) = delete;
  StoreFolder& operator=(const StoreFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_, temp_;
};

}  // namespace

int runPlayScript(ScriptHost& host, const ScriptLine& line) {
  headlessDrivers();
  RunOptions o;
  o.assetFolder = line.assetFolder;
  o.screenshotFolder = line.screenshotFolder;
  o.width = line.width;
  o.height = line.height;
  o.trace = line.trace;
  StoreFolder store(line.storeFolder);
  if (store.path().empty()) {
    std::fprintf(stderr, "%s: could not make a temporary store folder\n", line.script.c_str());
    return 1;
  }
  o.storeFolder = store.path();
  return runScriptFile(host, line.script, o);
}

int runMonkeyLine(ScriptHost& host, MonkeyOptions options, const std::string& failurePath) {
  headlessDrivers();
  StoreFolder store(options.storeFolder);
  if (store.path().empty()) {
    std::fprintf(stderr, "monkey: could not make a temporary store folder\n");
    return 1;
  }
  options.storeFolder = store.path();
  return monkeyMain(host, std::move(options), failurePath);
}

}  // namespace script
