// Seeded random play: looks at the live stage before each step and picks, from the seed alone,
// a touch, drag, swipe, several fingers, a key, a shake or tilt, a relaunch or a services
// notification, written as play-script lines and run through the script runner. Between
// steps it checks what must always hold: the curtain opens again, an outcome card leads on,
// a relaunch finds every saved value, no log line reports a fault. On a failure the lines
// played so far are shortened while they still fail and written as a play script.
//   script::MonkeyOptions o;
//   o.seed = 7; o.minutes = 2; o.storeFolder = "/tmp/store";
//   script::MonkeyReport r = script::runMonkey(host, o);
// docs/monkey.md tells how to run it and scripts/soak runs many seeds.
#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "script/ScriptHost.h"

namespace script {

struct MonkeyOptions {
  std::uint32_t seed = 1;
  double minutes = 2;          // of game time
  std::string storeFolder;     // required; emptied at the start
  std::string assetFolder;     // empty: the host's default
  int width = 1280, height = 720;
  std::string recordPath;      // each line is appended here before it runs, so a crash leaves it
};

struct MonkeyFailure {
  std::string kind;    // "script" (a check failed) or "log" (a log line reported a fault)
  std::string line;    // the play-script line that failed, or the log line
  std::string reason;
  size_t stepStart = 0;  // the first line of the step that failed: shortening keeps that step whole
  // Two failures are the same fault when kind, line (a log line by its rule) and reason agree.
  bool sameAs(const MonkeyFailure& other) const {
    return kind == other.kind && line == other.line && (kind == "log" || reason == other.reason);
  }
};

struct MonkeyReport {
  std::optional<MonkeyFailure> failure;
  std::vector<std::string> lines;  // what was played, as a play script
  std::set<std::string> screens;   // screen classes seen
  std::set<std::string> levels;    // level tags that became the current level
  std::uint64_t ticks = 0;
};

MonkeyReport runMonkey(ScriptHost& host, const MonkeyOptions& options);

// Plays `lines` on a fresh store; the failure it ends in, if any, judged as the monkey does.
std::optional<MonkeyFailure> replayLines(ScriptHost& host, const MonkeyOptions& options,
                                         const std::vector<std::string>& lines);

// Drops lines (the first, the launch, stays) while the replay still ends in the same failure;
// stops after `maxReplays` replays.
std::vector<std::string> shrinkLines(ScriptHost& host, const MonkeyOptions& options, std::vector<std::string> lines,
                                     const MonkeyFailure& failure, int maxReplays = 200);

// `tovu --monkey SEED`: runs, prints a summary line, and on a failure writes the shortened
// script to `failurePath` (default monkey-SEED.play in the current folder). 0 clean, 1 failed.
int monkeyMain(ScriptHost& host, MonkeyOptions options, std::string failurePath);

}  // namespace script
