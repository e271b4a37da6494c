// What a play script runs: the game, the engine demo scene, or a test's own scene. The
// runner owns the App and the ticks; a host builds its content on each new App and
// answers the questions only it can answer (saved state, curtain, screens, services).
//   class MyHost : public script::ScriptHost { ... build(app, launch) { scene on app } ... };
//   script::ScriptRunner runner(host, options);
#pragma once
#include "sdk/Extension.h"
#include <functional>
#include <optional>
#include <string>

#include "engine/platform/app.h"
#include "engine/storage/value.h"

namespace sdk {
class ScriptedExtension;
}

namespace script {

struct Launch {
  std::string storeFolder;  // the saved state lives here (emptied already for a fresh launch)
  std::string assetFolder;  // empty: the host's default
  std::function<double()> clock;  // milliseconds since 1970, advanced by the runner's ticks
  std::function<void(sdk::Extension&)> prepareServices;  // before the game asks the services anything
};

struct CurtainState {
  bool covering = false;  // the curtain covers the stage or is closing over it
  bool idle = true;       // it is not moving
};

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // "the game", "the demo": used in messages such as "the demo has no levels".
  virtual std::string what() const = 0;

  // Builds the content on a new app; teardown() removes it before the app goes away.
  virtual void build(engine::App& app, const Launch& launch) = 0;
  virtual void teardown() = 0;
  // Where the host reads its assets when the script run names no folder.
  virtual std::string defaultAssetFolder() const { return {}; }
  // True once the boot has finished (its assets loaded and the home screen ordered).
  virtual bool booted() const { return true; }

  // The saved value of `key` (None when absent).
  virtual engine::Value saved(const std::string& key) = 0;

  // The game root whose children are the screens and overlays; null without one.
  virtual engine::DisplayObject* root() const { return nullptr; }
  // Children of the root that are not screens.
  virtual const engine::DisplayObject* curtainNode() const { return nullptr; }
  virtual const engine::DisplayObject* toastNode() const { return nullptr; }
  virtual CurtainState curtain() const { return {}; }
  // The toast's message while it is shown.
  virtual std::optional<std::string> toast() const { return std::nullopt; }

  // Starts the level with that tag; returns the reason when it cannot.
  virtual std::string startLevel(const std::string& tag) { return what() + " has no levels"; }
  // The level with that tag is the current level.
  virtual bool levelIsCurrent(const std::string& tag) const { return false; }

  // The scripted services extension of the running launch; null when there is none.
  virtual sdk::ScriptedExtension* services() { return nullptr; }
};

}  // namespace script
