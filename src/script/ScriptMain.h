// `tovu --script FILE`: the command-line side of the play-script runner. Sets the headless
// drivers (unless the environment already names others), makes a fresh temporary store when
// none is given (removed afterwards), and runs the file.
//   script::ScriptLine line{.script = "tests/scripts/demo/tap.play"};
//   script::DemoHost host;
//   return script::runPlayScript(host, line);
#pragma once
#include <string>

#include "script/Monkey.h"
#include "script/ScriptHost.h"

namespace script {

struct ScriptLine {
  std::string script;
  std::string storeFolder;       // empty: a fresh temporary folder
  std::string screenshotFolder;  // empty: next to the script
  std::string assetFolder;
  int width = 1280, height = 720;
  bool trace = false;
};

// The exit code: 0 when every expectation held, 1 when one failed, 2 for a bad script.
int runPlayScript(ScriptHost& host, const ScriptLine& line);
// `tovu --monkey SEED`: seeded random play on the given store folder (or a temporary one).
int runMonkeyLine(ScriptHost& host, MonkeyOptions options, const std::string& failurePath);

}  // namespace script
