// Runs play scripts on the engine demo scene (`tovu --demo --script FILE`): no screens, no
// curtain and no services. Saved values are read from the store folder (the demo itself
// saves nothing).
#pragma once
#include <memory>

#include "engine/storage/key_value_store.h"
#include "script/ScriptHost.h"

namespace script {

class DemoHost : public ScriptHost {
 public:
  std::string what() const override { return "the demo"; }
  void build(engine::App& app, const Launch& launch) override;
  void teardown() override;
  engine::Value saved(const std::string& key) override;

 private:
  std::unique_ptr<engine::KeyValueStore> store_;
};

}  // namespace script
