/*
 * Takes over decoded samples and trims them to whole frames: 5 samples become 4.
 */
#include "engine/audio/sound.h"

#include <utility>

namespace engine {

Sound::Sound(std::string name, std::vector<int16_t> samples)
    : name_(std::move(name)), samples_(std::move(samples)) {
  samples_.resize(samples_.size() - samples_.size() % kChannels);
}

}  // namespace engine
