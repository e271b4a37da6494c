// Start-up decisions made before the game is built: where the assets and the saved state
// are, and whether the asset folder can be used. Everything here reads paths from outside
// (options, environment) with the non-throwing file-system calls.
#pragma once
#include <string>

namespace startup {

struct AssetFolder {
  std::string path;
  std::string source;  // where the path came from, for messages: "--assets", "$TOVU_ASSETS", ...
};

// --assets when given, else $TOVU_ASSETS, else assets/ next to the program (a build tree),
// else ../share/tovu beside the program's folder (an installed or relocated prefix).
AssetFolder chooseAssetFolder(const std::string& fromOption);

// Empty when `folder` is a readable asset folder (it holds level.xml); otherwise one line
// saying what is wrong with it.
std::string assetFolderProblem(const std::string& folder);

// The saved-state folder: --store, else the user's data folder. The services simulation
// keeps its own folder inside it, so trying the shop never touches the real progress.
std::string storeFolderFor(const std::string& fromOption, const std::string& services);

// The folder of the running program ("." when unknown).
std::string executableFolder();

}  // namespace startup
