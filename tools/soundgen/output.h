// Writing rendered files safely: the bytes go to a temporary file that is renamed over the target,
// so a failed run never leaves a half-written sound behind.
//   if (!writeFileAtomic("out.mp3", bytes)) return 3;   // logged
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

bool writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace soundgen
