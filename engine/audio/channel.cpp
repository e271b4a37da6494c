/*
 * Forwards a channel's stop, volume and position requests to the Mixer, which reaches the back end
 * for them. Once playing_ is false, stop() and onEnd() do nothing and positionMs() answers from
 * the frozen donePositionMs_.
 */
#include "engine/audio/channel.h"

#include <utility>

#include "engine/audio/mixer.h"

namespace engine {

SoundChannel::SoundChannel(uint64_t id, std::shared_ptr<Sound> sound, double startMs, int repeats,
                           double volume)
    : id_(id), sound_(std::move(sound)), startMs_(startMs), repeats_(repeats), volume_(volume),
      donePositionMs_(startMs) {}

void SoundChannel::stop() {
  if (playing_) Mixer::instance().stopChannel(*this);
}

void SoundChannel::setVolume(double v) {
  // Stored raw; applyVolume clamps it in place.
  volume_ = v;
  Mixer::instance().applyVolume(*this);
}

void SoundChannel::onEnd(std::function<void()> cb) {
  if (playing_) onEnd_ = std::move(cb);
}

double SoundChannel::positionMs() const {
  return playing_ ? Mixer::instance().positionOf(*this) : donePositionMs_;
}

}  // namespace engine
