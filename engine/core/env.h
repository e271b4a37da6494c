// Reading the environment: a variable that is set but empty counts as unset.
//   if (const char* dir = engine::envText("TOVU_ASSETS")) use(dir);
#pragma once
#include <cstdlib>

namespace engine {

// The variable's value, or null when it is unset or empty.
inline const char* envText(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

}  // namespace engine
