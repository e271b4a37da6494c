// Runs a play script against a host (the game, the demo scene, a test scene), headless and
// deterministic: fixed 1/60 s ticks, a game clock that counts ticks, recorded sounds and a
// scripted services extension. Every command is checked before the first one runs.
//   script::DemoHost host;
//   script::RunOptions opt;
//   opt.storeFolder = "/tmp/store";
//   script::ScriptRunner runner(host, opt);
//   if (auto f = runner.run(text)) std::fprintf(stderr, "%s:%d: %s\n", file, f->line, f->reason.c_str());
// See docs/play-scripts.md for the commands.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "script/ScriptHost.h"

namespace script {

struct RunOptions {
  std::string storeFolder;       // the saved state of every launch (required)
  std::string assetFolder;       // empty: the host's default
  std::string screenshotFolder;  // empty: screenshots go next to the script
  std::string scriptFolder;      // the script's own folder ("." when empty)
  int width = 1280, height = 720;  // the simulated device, in pixels
  bool gl = true;                // offscreen GL when it can be had (screenshots need it)
  bool trace = false;            // each command to stderr as it starts
  std::string traceName = "script";  // the file name in trace lines
};

struct Failure {
  int line = 0;  // 0: not tied to a line (e.g. the file could not be read)
  std::string reason;
  bool badScript = false;  // the script itself is wrong (unreadable, unknown command, bad argument)
  bool skipped = false;    // `needs` found something missing: the script did not run to its end
};

class ScriptRunner {
 public:
  // Milliseconds since 1970 the game clock reads at tick 0 (2023-11-14 22:13:20 UTC).
  static constexpr double kClockStartMs = 1.7e12;
  static constexpr double kDefaultTimeout = 10;  // seconds of game time

  ScriptRunner(ScriptHost& host, RunOptions options);
  ~ScriptRunner();
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  // Checks every command, then runs them in order; nullopt when every expectation held.
  // Stops at the first failure. The last launch stays up until the runner goes away.
  std::optional<Failure> run(std::string_view scriptText);

  // Runs one more command line against the state the earlier ones left (for generated play:
  // see Monkey.h); the line is checked first, and a bad one fails as a bad script.
  std::optional<Failure> step(std::string_view line);
  // Without GL from the start (generated play takes no screenshots).
  void disableGl();

  // Ticks run so far, over every launch.
  uint64_t ticks() const;
  // The app of the running launch; null before the first launch.
  engine::App* app();

  struct Context;
  Context& context() { return *ctx_; }  // for the runner's own helpers (ScriptContext.h)

 private:
  std::unique_ptr<Context> ctx_;
};

// Reads the file and runs it; prints "FILE:LINE: reason" on stderr when it fails.
// Returns 0 when every expectation held, 1 when one failed or the
// game could not run it, 2 when the script itself is wrong (see Failure::badScript), and
// kSkippedExit when `needs` stopped it.
inline constexpr int kSkippedExit = 77;
int runScriptFile(ScriptHost& host, const std::string& path, RunOptions options);

}  // namespace script
