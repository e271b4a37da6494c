#include "script/ScriptMain.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "script/ScriptRunner.h"

namespace script {

namespace fs = std::filesystem;

int runPlayScript(ScriptHost& host, const ScriptLine& line) {
  // No display and no sound card needed; an explicit choice in the environment wins.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  RunOptions o;
  o.assetFolder = line.assetFolder;
  o.screenshotFolder = line.screenshotFolder;
  o.width = line.width;
  o.height = line.height;
  o.trace = line.trace;
  std::string temp;
  if (line.storeFolder.empty()) {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "tovu-script-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
      std::fprintf(stderr, "%s: could not make a temporary store folder\n", line.script.c_str());
      return 1;
    }
    temp = buf.data();
    o.storeFolder = temp;
  } else {
    o.storeFolder = line.storeFolder;
  }
  int code = runScriptFile(host, line.script, o);
  if (!temp.empty()) {
    std::error_code ec;
    fs::remove_all(temp, ec);
  }
  return code;
}

}  // namespace script
