// Opens a walkthrough page that ships in the asset folder, on desktop builds where no native
// extension shows web pages: the packaged address "file:///android_asset/Raiders/7.html" is
// mapped to <asset folder>/Raiders/7.html and handed to the user's browser (xdg-open, run
// without a shell).
//   sdk::setPackagedAssetFolder(options.assetFolder);          // once at start-up
//   sdk::openPackagedPage("file:///android_asset/Raiders/7.html");
// Only "file:///android_asset/Raiders/" + one or two digits + ".html" naming a regular file
// inside the folder's Raiders/ is opened; anything else is refused with a log line.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

inline constexpr const char* kPackagedPagePrefix = "file:///android_asset/Raiders/";

// The asset folder pages are looked up in. Unset: the game's own choice (startup::chooseAssetFolder).
void setPackagedAssetFolder(std::string folder);
std::string packagedAssetFolder();

// The page's absolute path when the address is allowed and the page exists; none otherwise
// (with a log line saying why).
std::optional<std::string> packagedPagePath(const std::string& address, const std::string& assetFolder);

// Starts a program from an argument vector (no shell); true when it started.
using PageLauncher = std::function<bool(const std::vector<std::string>& argv)>;
bool spawnDetached(const std::vector<std::string>& argv);

// True when the page was handed to the launcher (default: xdg-open through spawnDetached).
bool openPackagedPage(const std::string& address);
bool openPackagedPage(const std::string& address, const std::string& assetFolder, const PageLauncher& launch);

}  // namespace sdk
