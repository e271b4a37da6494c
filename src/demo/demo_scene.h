// The engine demo: images from a generated atlas, Chinese text, a nine-slice, tweens and a
// clip, all reacting to touch. Shown by `tovu --demo`.
#pragma once
#include <memory>

#include "engine/platform/app.h"

namespace demo {

// Builds the scene on the app's stage.
void build(engine::App& app);

}  // namespace demo
