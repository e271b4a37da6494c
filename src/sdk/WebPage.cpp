/*
 * Turns a packaged page address into a file under the asset folder and starts a program to show
 * it. packagedPagePath() checks the address prefix, the page name and the resolved location in
 * that order, and openPackagedPage() calls the launcher only with a path that passed all three.
 * The default launcher, spawnDetached(), returns once the program has started and leaves a thread
 * to collect it.
 */
#include "sdk/WebPage.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "Startup.h"
#include "engine/core/log.h"

// POSIX leaves this declaration to the program; the spawned child is given the same environment.
extern char** environ;

namespace sdk {

namespace fs = std::filesystem;

namespace {

std::string& folderSetting() {
  static std::string folder;
  return folder;
}

// One or two digits and ".html": the only page names we ship.
bool isPageName(const std::string& name) {
  const std::string ext = ".html";
  // Tested first so that the subtraction below cannot wrap. "7.html" leaves 1 digit; "123.html"
  // leaves 3 and is refused.
  if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return false;
  const size_t digits = name.size() - ext.size();
  if (digits < 1 || digits > 2) return false;
  for (size_t i = 0; i < digits; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// Addresses are quoted in log lines: control characters shown as '?', a long one cut.
std::string quoted(const std::string& address) {
  constexpr size_t kMax = 120;
  std::string shown = address.size() > kMax ? address.substr(0, kMax) + "..." : address;
  // Without the cast, bytes of non-ASCII text would be negative where char is signed, and would
  // count as control characters.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return "\"" + shown + "\"";
}

}  // namespace

void setPackagedAssetFolder(std::string folder) { folderSetting() = std::move(folder); }

std::string packagedAssetFolder() {
  if (!folderSetting().empty()) return folderSetting();
  return startup::chooseAssetFolder("").path;
}

std::optional<std::string> packagedPagePath(const std::string& address, const std::string& assetFolder) {
  const std::string prefix = kPackagedPagePrefix;
  if (address.compare(0, prefix.size(), prefix) != 0) {
    engine::logLine("web page: refused ", quoted(address), ": not a packaged walkthrough address");
    return std::nullopt;
  }
  const std::string name = address.substr(prefix.size());
  if (!isPageName(name)) {
    engine::logLine("web page: refused ", quoted(address), ": not a walkthrough page name");
    return std::nullopt;
  }
  std::error_code ec;
  // Fails if the folder does not exist. Resolving it here also lets the parent comparison below
  // hold when the asset folder is relative or reached through a link.
  const fs::path dir = fs::canonical(fs::path(assetFolder) / "Raiders", ec);
  if (ec) {
    engine::logLine("web page: refused ", quoted(address), ": no Raiders folder in ", assetFolder);
    return std::nullopt;
  }
  // Resolved, so a link inside Raiders/ cannot lead anywhere else.
  const fs::path page = fs::canonical(dir / name, ec);
  if (ec || page.parent_path() != dir || !fs::is_regular_file(page, ec)) {
    engine::logLine("web page: refused ", quoted(address), ": no such page in ", dir.string());
    return std::nullopt;
  }
  return page.string();
}

// True means only that the program started; its exit status is dropped.
bool spawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  // The pointers refer to the strings in argv, which outlive the spawn call; the list has to end
  // with a null pointer.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  // Returns the error number itself instead of setting errno.
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    engine::logLine("web page: could not start ", argv[0], " (error ", rc, ")");
    return false;
  }
  // Reaped on the side so that no zombie is left behind; the game does not wait for it.
  std::thread([pid] {
    int status = 0;
    // A signal can interrupt the wait, so it is repeated until the child is collected.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

bool openPackagedPage(const std::string& address) {
  return openPackagedPage(address, packagedAssetFolder(), [](const std::vector<std::string>& argv) {
    return spawnDetached(argv);
  });
}

bool openPackagedPage(const std::string& address, const std::string& assetFolder, const PageLauncher& launch) {
  const std::optional<std::string> page = packagedPagePath(address, assetFolder);
  if (!page || !launch) return false;
  if (!launch({"xdg-open", *page})) return false;
  engine::logLine("web page: opened ", *page);
  return true;
}

}  // namespace sdk
