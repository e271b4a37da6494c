// Runs play scripts on the whole game (`tovu --script FILE`): each launch builds a new
// TovuGame with the scripted services extension, the recording mixer and the script's store.
#pragma once
#include <memory>

#include "script/ScriptHost.h"

class TovuGame;

namespace script {

class GameHost : public ScriptHost {
 public:
  GameHost();
  ~GameHost() override;
  std::string what() const override { return "the game"; }
  void build(engine::App& app, const Launch& launch) override;
  void teardown() override;
  std::string defaultAssetFolder() const override;
  bool booted() const override { return booted_; }
  engine::Value saved(const std::string& key) override;

  engine::DisplayObject* root() const override;
  const engine::DisplayObject* curtainNode() const override;
  const engine::DisplayObject* toastNode() const override;
  CurtainState curtain() const override;
  std::optional<std::string> toast() const override;
  std::string startLevel(const std::string& tag) override;
  bool levelIsCurrent(const std::string& tag) const override;
  sdk::ScriptedExtension* services() override;

 private:
  std::unique_ptr<TovuGame> game_;
  bool booted_ = false;
};

}  // namespace script
