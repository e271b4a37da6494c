// 16-bit PCM WAV writing, for listening to a render or looking at it in an audio editor.
//   std::vector<std::uint8_t> bytes = encodeWav(buffer);
#pragma once
#include <cstdint>
#include <vector>

#include "tools/soundgen/buffer.h"

namespace soundgen {

std::vector<std::uint8_t> encodeWav(const Buffer& buffer);

}  // namespace soundgen
