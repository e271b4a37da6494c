// Turns a whole encoded file (MP3, WAV or Ogg Vorbis, told apart by content) into a Sound.
// Safe on any thread: it touches no mixer or device state.
//   std::string why;
//   auto sound = engine::decodeSound(bytes.data(), bytes.size(), "music/theme.mp3", &why);
//   if (!sound) { /* logged already; why says what was wrong */ }
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/sound.h"

namespace engine {

// Returns null for data that is not audio we can read; logs one line naming `name` and,
// when `error` is given, stores the reason there.
std::shared_ptr<Sound> decodeSound(const uint8_t* data, size_t size, const std::string& name,
                                   std::string* error = nullptr);

}  // namespace engine
