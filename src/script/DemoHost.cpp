/*
 * Opens the launch's store before building the demo scene and holds it until teardown; outside
 * that span saved() gives a default Value.
 */
#include "script/DemoHost.h"

#include "CONFIG.h"
#include "demo/demo_scene.h"

namespace script {

void DemoHost::build(engine::App& app, const Launch& launch) {
  store_ = engine::KeyValueStore::open(launch.storeFolder, CONFIG::SAVE_ID);
  demo::build(app);
}

void DemoHost::teardown() { store_.reset(); }

engine::Value DemoHost::saved(const std::string& key) {
  const engine::Value* v = store_ ? store_->get(key) : nullptr;
  return v ? *v : engine::Value();
}

}  // namespace script
