// Play-script commands that start the game, pass time and check the run's conditions:
// launch, level, wait, frames, waitfor, screenshot, needs.
#include <cmath>
#include <filesystem>

#include "engine/render/renderer.h"
#include "script/SceneQuery.h"
#include "script/ScriptContext.h"

namespace script {

namespace fs = std::filesystem;

namespace {

using Ctx = ScriptRunner::Context;

// formatNumber writes no needless decimals, so a limit of 10 reads "10 s" and one of 0.5 reads
// "0.5 s".
std::string secondsText(double s) { return formatNumber(s) + " s"; }

// The optional last argument of a waiting command: its time limit.
bool limitArg(const Command& c, size_t index, double* limit, std::string* error) {
  *limit = ScriptRunner::kDefaultTimeout;
  // A missing argument counts as success and leaves the default set above. index is the limit's
  // place after the required arguments, so callers run checkArgs first.
  if (c.args.size() <= index) return true;
  auto s = secondsArg(c.args[index], error);
  if (!s) return false;
  *limit = *s;
  return true;
}

// A path inside some folder: relative, and never above it.
bool insideFolder(const fs::path& p) {
  // Expects a lexically normalised path, where a ".." that climbs out stands at the front, so the
  // first part tells. "a/../../x.png" becomes "../x.png" and fails; "a/../x.png" becomes "x.png"
  // and passes. The empty test comes first because begin() of an empty path must not be
  // dereferenced. A trailing slash leaves an empty filename and fails too.
  return !p.empty() && !p.is_absolute() && *p.begin() != ".." && !p.filename().empty();
}

bool isCurtainState(const Arg& a) { return a.is("open") || a.is("covering") || a.is("idle"); }

// Each command here works in two stages. The function checks the words of the line, and on a
// mistake fills *error and returns nullopt. The Action it returns does the work later, when run
// with a Context, and gives an empty string on success or else the reason for the failure. It
// captures copies, so it needs nothing from c by then.
std::optional<Action> launchCommand(const Command& c, std::string* error) {
  if (!checkArgs(c, 0, 1, "launch [fresh]", error)) return std::nullopt;
  bool fresh = false;
  if (c.args.size() == 1) {
    if (!c.args[0].is("fresh")) {
      *error = "usage: launch [fresh]";
      return std::nullopt;
    }
    fresh = true;
  }
  return Action([fresh](Ctx& ctx) { return ctx.launch(fresh); });
}

// Launches only if no app exists, waits for the boot, waits for the curtain, then starts the level
// and waits for that. Each of the three waits gets the full limit, so "level A 10" can pass about
// 30 s before it fails.
std::optional<Action> levelCommand(const Command& c, std::string* error) {
  double limit = 0;
  if (!checkArgs(c, 1, 2, "level TAG [SECONDS]", error) || !limitArg(c, 1, &limit, error)) return std::nullopt;
  std::string tag = c.args[0].text;
  return Action([tag, limit](Ctx& ctx) -> std::string {
    if (!ctx.app)
      if (std::string why = ctx.launch(false); !why.empty()) return why;
    if (!ctx.waitUntil([&] { return ctx.host.booted(); }, limit))
      return ctx.host.what() + " did not finish booting within " + secondsText(limit);
    if (!ctx.waitUntil([&] { return ctx.curtainIs("open"); }, limit))
      return "the curtain did not open after the boot within " + secondsText(limit) + " (it is " +
             ctx.describeCurtain() + ")";
    if (std::string why = ctx.host.startLevel(tag); !why.empty()) return why;
    // An open curtain alone proves nothing here, since the wait before startLevel already saw it
    // open. The level must be current as well.
    if (!ctx.waitUntil([&] { return ctx.host.levelIsCurrent(tag) && ctx.curtainIs("open"); }, limit))
      return "level " + tag + " did not open within " + secondsText(limit) + " (" +
             (ctx.host.levelIsCurrent(tag) ? "it is current" : "it is not current") + ", the curtain is " +
             ctx.describeCurtain() + ")";
    return {};
  });
}

// Two forms share this name: with "until" first the command waits for a condition, otherwise its
// one argument is a plain time that is turned into ticks.
std::optional<Action> waitCommand(const Command& c, std::string* error) {
  if (!c.args.empty() && c.args[0].is("until")) {
    const char* usage = "wait until booted|screen CLASS|curtain open|covering|idle [SECONDS]";
    if (c.args.size() < 2) {
      *error = std::string("usage: ") + usage;
      return std::nullopt;
    }
    const Arg& what = c.args[1];
    double limit = 0;
    if (what.is("booted")) {
      // The limit is the argument at index 2 here but at index 3 for screen and curtain, which
      // take a name or state before it.
      if (!checkArgs(c, 2, 3, usage, error) || !limitArg(c, 2, &limit, error)) return std::nullopt;
      return Action([limit](Ctx& ctx) -> std::string {
        if (std::string why = ctx.needLaunch(); !why.empty()) return why;
        if (ctx.waitUntil([&] { return ctx.host.booted(); }, limit)) return {};
        return ctx.host.what() + " did not finish booting within " + secondsText(limit);
      });
    }
    if ((what.is("screen") || what.is("curtain")) && c.args.size() >= 3) {
      if (!checkArgs(c, 3, 4, usage, error) || !limitArg(c, 3, &limit, error)) return std::nullopt;
      std::string arg = c.args[2].text;
      if (what.is("screen")) {
        return Action([arg, limit](Ctx& ctx) -> std::string {
          if (std::string why = ctx.needLaunch(); !why.empty()) return why;
          if (ctx.waitUntil([&] { return ctx.currentScreen() == arg; }, limit)) return {};
          std::string now = ctx.currentScreen();
          return "screen " + arg + " did not come within " + secondsText(limit) + " (the screen is " +
                 (now.empty() ? "none" : now) + ")";
        });
      }
      // Checked while the line is parsed, so a misspelt state is a usage error and is not passed
      // on to curtainIs.
      if (!isCurtainState(c.args[2])) {
        *error = std::string("usage: ") + usage;
        return std::nullopt;
      }
      return Action([arg, limit](Ctx& ctx) -> std::string {
        if (std::string why = ctx.needLaunch(); !why.empty()) return why;
        if (ctx.waitUntil([&] { return ctx.curtainIs(arg); }, limit)) return {};
        return "the curtain was not " + arg + " within " + secondsText(limit) + " (it is " + ctx.describeCurtain() + ")";
      });
    }
    *error = std::string("usage: ") + usage;
    return std::nullopt;
  }
  if (!checkArgs(c, 1, 1, "wait SECONDS", error)) return std::nullopt;
  auto s = secondsArg(c.args[0], error);
  if (!s) return std::nullopt;
  // Time passes in whole ticks, 60 to the second: 0.5 s gives 30, 0.01 s gives 0.6 and rounds to
  // 1, and 0.005 s gives 0.3 and rounds to 0.
  int n = static_cast<int>(std::lround(*s * 60));
  return Action([n](Ctx& ctx) -> std::string {
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    ctx.ticksFor(n);
    return {};
  });
}

std::optional<Action> framesCommand(const Command& c, std::string* error) {
  if (!checkArgs(c, 1, 1, "frames N", error)) return std::nullopt;
  auto n = parseInteger(c.args[0]);
  // The upper bound is 3600 * 60, the ticks of the longest time parseSeconds accepts. Both bounds
  // are allowed.
  if (!n || *n < 0 || *n > 216000) {
    *error = "bad frame count '" + c.args[0].text + "' (0 to 216000)";
    return std::nullopt;
  }
  int count = *n;
  return Action([count](Ctx& ctx) -> std::string {
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    ctx.ticksFor(count);
    return {};
  });
}

std::optional<Action> waitforCommand(const Command& c, std::string* error) {
  double limit = 0;
  if (!checkArgs(c, 1, 2, "waitfor NAME [SECONDS]", error) || !limitArg(c, 1, &limit, error)) return std::nullopt;
  std::string name = c.args[0].text;
  return Action([name, limit](Ctx& ctx) -> std::string {
    // This must come before the wait, whose condition reads ctx.app, a null pointer until a
    // launch.
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    if (ctx.waitUntil([&] { return topmostVisible(ctx.app->stage(), name) != nullptr; }, limit)) return {};
    return "no visible " + name + " within " + secondsText(limit);
  });
}

std::optional<Action> screenshotCommand(const Command& c, std::string* error) {
  if (!checkArgs(c, 1, 1, "screenshot FILE", error)) return std::nullopt;
  fs::path file = fs::path(c.args[0].text).lexically_normal();
  if (!insideFolder(file)) {
    *error = "the file must be a relative path inside the screenshot folder";
    return std::nullopt;
  }
  // The comparison is exact, so "shot.PNG" is turned down.
  if (file.extension() != ".png") {
    *error = "the file must end in .png";
    return std::nullopt;
  }
  return Action([file](Ctx& ctx) -> std::string {
    if (std::string why = ctx.needLaunch(); !why.empty()) return why;
    if (!ctx.app->renderer()) return "screenshot needs GL, and this run has none";
    // The screenshot folder wins, then the script folder, then the current directory. One branch
    // makes a new string, so the whole expression is a temporary; binding it to a const reference
    // keeps it alive to the end of the lambda.
    const std::string& folder = ctx.options.screenshotFolder.empty()
                                    ? (ctx.options.scriptFolder.empty() ? std::string(".") : ctx.options.scriptFolder)
                                    : ctx.options.screenshotFolder;
    fs::path out = fs::path(folder) / file;
    std::error_code ec;
    // The argument may name subfolders, so they are made first. ec only keeps the call from
    // throwing; a folder that could not be made shows up as a failed write below.
    fs::create_directories(out.parent_path(), ec);
    engine::PixelImage img = ctx.app->screenshot();
    if (img.width <= 0 || !engine::savePng(img, out.string())) return "could not write " + out.string();
    return {};
  });
}

// Does not ask for a launch, so a script can put it first. Assets are checked in the order given
// and the first missing one ends the command. ctx.skipped is set beside the reason, which sets a
// missing asset apart from an ordinary failure.
std::optional<Action> needsCommand(const Command& c, std::string* error) {
  if (!checkArgs(c, 1, 64, "needs ASSET...", error)) return std::nullopt;
  std::vector<fs::path> files;
  for (const Arg& a : c.args) {
    fs::path p = fs::path(a.text).lexically_normal();
    if (!insideFolder(p)) {
      *error = "'" + a.text + "' is not a relative path inside the asset folder";
      return std::nullopt;
    }
    files.push_back(p);
  }
  return Action([files](Ctx& ctx) -> std::string {
    std::string folder = ctx.options.assetFolder.empty() ? ctx.host.defaultAssetFolder() : ctx.options.assetFolder;
    std::error_code ec;
    for (const fs::path& f : files) {
      // This overload returns false instead of throwing, so a path that cannot be looked up counts
      // as missing.
      if (fs::exists(fs::path(folder) / f, ec)) continue;
      ctx.skipped = true;
      return "asset " + f.string() + " is missing from " + (folder.empty() ? std::string("the asset folder") : folder);
    }
    return {};
  });
}

}  // namespace

// "wait until" has no entry of its own; waitCommand tells it apart by its first argument.
void addFlowCommands(CommandTable& t) {
  t["launch"] = launchCommand;
  t["level"] = levelCommand;
  t["wait"] = waitCommand;
  t["frames"] = framesCommand;
  t["waitfor"] = waitforCommand;
  t["screenshot"] = screenshotCommand;
  t["needs"] = needsCommand;
}

}  // namespace script
