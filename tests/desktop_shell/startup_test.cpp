// Start-up through the real program: bad options and every reason the game cannot start end
// at once, with one line on stderr and a non-zero exit, before any window or store is made.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "run_tovu.h"

namespace {

using shell_test::EnvChanges;
using shell_test::Folder;
using shell_test::runTovu;

TEST(Options, VersionAndHelpSucceed) {
  auto v = runTovu({"--version"});
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.out, std::string("tovu ") + TOVU_VERSION_TEXT + "\n");
  auto h = runTovu({"--help"});
  EXPECT_EQ(h.code, 0);
  EXPECT_NE(h.out.find("--version"), std::string::npos);
}

TEST(Options, BadValuesAreRefusedWithAHint) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{"--size", "abc"}, "--size takes WIDTHxHEIGHT"},
      {{"--size", "0x720"}, "--size takes"},
      {{"--size", "1280x"}, "--size takes"},
      {{"--size", "1280x720x3"}, "--size takes"},
      {{"--size", "-5x10"}, "--size takes"},
      {{"--size", "99999x720"}, "--size takes"},
      {{"--frames", "ten"}, "--frames takes"},
      {{"--frames", "5s"}, "--frames takes"},
      {{"--services", "real"}, "--services takes none or sim"},
      {{"--size"}, "--size needs a value"},
      {{"--assets", ""}, "--assets needs a value"},
      {{"--bogus"}, "unknown option --bogus"},
  };
  for (const auto& c : cases) {
    // Were the value taken, the game would run: headless, so no window is wanted.
    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = runTovu(args, {}, 30);
    std::string shown = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(r.code, 2) << shown;
    auto lines = r.errLines();
    ASSERT_EQ(lines.size(), 2u) << shown << ":\n" << r.err;
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << shown << ": " << lines[0];
    EXPECT_NE(lines[1].find("tovu --help"), std::string::npos) << shown;
  }
}

// Each of these must stop the program at once: one line naming the problem, exit 1.
struct Stop {
  std::string name;
  std::vector<std::string> args;
  EnvChanges env;
  std::string says;
  bool asUser = false;  // when the test runs as root, run the game as "nobody" (who has no bypass)
};

// What a run left in a store folder, besides the lock file it may have taken.
std::vector<std::string> savedState(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().filename() != "store.lock") names.push_back(e.path().filename());
  return names;
}

std::vector<std::string> command(const Stop& s) {
  auto c = shell_test::tovuCommand(s.args);
  if (s.asUser && geteuid() == 0) c.insert(c.begin(), {TOVU_SETPRIV, "--reuid=65534", "--regid=65534", "--clear-groups"});
  return c;
}

// Whether the game can be run as a plain user here (as root: the build folder may be closed to others).
bool runsAsUser() {
  if (geteuid() != 0) return true;
  return *TOVU_SETPRIV && shell_test::Process(command({"", {"--version"}, {}, "", true})).wait(30).code == 0;
}

void expectStops(const Stop& s) {
  auto r = shell_test::Process(command(s), s.env).wait(30);
  EXPECT_FALSE(r.timedOut) << s.name << ": still running";
  EXPECT_EQ(r.code, 1) << s.name << ":\n" << r.err;
  auto lines = r.errLines();
  ASSERT_EQ(lines.size(), 1u) << s.name << ":\n" << r.err;
  EXPECT_NE(lines[0].find(s.says), std::string::npos) << s.name << ": " << lines[0];
  EXPECT_EQ(lines[0].rfind("tovu: ", 0), 0u) << s.name;
}

TEST(StartupFailure, NoDisplayStopsInsteadOfRunningUnseen) {
  Folder store;
  const Stop stops[] = {
      {"no display named", {"--store", store.path()},
       {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}},
       "no display"},
      {"display that is not there", {"--store", store.path()},
       {{"DISPLAY", ":9999"}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}},
       "no window could be opened"},
  };
  for (const auto& s : stops) expectStops(s);
  EXPECT_TRUE(savedState(store.path()).empty()) << "a failed start wrote saved state";
}

TEST(StartupFailure, UnusableAssetFoldersStopWithOneLine) {
  Folder tmp, store;
  std::string longName = tmp.path() + "/" + std::string(300, 'a');
  std::filesystem::create_symlink(tmp / "loopB", tmp / "loopA");
  std::filesystem::create_symlink(tmp / "loopA", tmp / "loopB");
  std::filesystem::create_directory(tmp / "empty");
  std::ofstream(tmp / "file") << "x";
  std::vector<Stop> stops = {
      {"missing folder", {"--assets", "/nonexistent"}, {}, "/nonexistent does not exist"},
      {"name part over 255 bytes", {"--assets", longName}, {}, "File name too long"},
      {"symbolic link loop", {"--assets", tmp / "loopA"}, {}, "symbolic links"},
      {"loop through $TOVU_ASSETS", {}, {{"TOVU_ASSETS", tmp / "loopB"}}, "(from $TOVU_ASSETS)"},
      {"not a folder", {"--assets", tmp / "file"}, {}, "is not a folder"},
      {"not the game's folder", {"--assets", tmp / "empty"}, {}, "holds no level.xml"},
  };
  if (runsAsUser()) {  // root searches every folder: these tell only as a plain user
    ::chmod(tmp.path().c_str(), 0755);
    std::filesystem::create_directory(tmp / "locked");
    ::chmod((tmp / "locked").c_str(), 0600);
    stops.push_back({"folder the user may not search", {"--assets", tmp / "locked"}, {}, "Permission denied", true});
    stops.push_back({"the same through $TOVU_ASSETS", {}, {{"TOVU_ASSETS", tmp / "locked"}}, "Permission denied", true});
  }
  for (auto s : stops) {
    s.args.insert(s.args.end(), {"--headless", "--frames", "5", "--store", store.path()});
    expectStops(s);
  }
  EXPECT_TRUE(savedState(store.path()).empty()) << "a failed start wrote saved state";
}

}  // namespace
