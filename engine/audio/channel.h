// One playing instance of a Sound, handed out by Mixer::play. Main thread only.
//   auto ch = engine::Mixer::instance().play(sound, 0, 3);
//   ch->onEnd([] { nextStep(); });   // runs inside Mixer::update after the last repetition
//   ch->setVolume(0.5);
//   ch->stop();                       // no end callback after this
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/audio/sound.h"

namespace engine {

class Mixer;

class SoundChannel {
 public:
  SoundChannel(const SoundChannel&) = delete;
  SoundChannel& operator=(const SoundChannel&) = delete;

  void stop();
  // Clamped to 0..1; what is heard is this times the global volume.
  void setVolume(double v);
  double volume() const { return volume_; }
  // True until stopped or until the end has been delivered by Mixer::update.
  bool playing() const { return playing_; }
  // Replaces any earlier callback. It is dropped, unrun, on stop, so it may safely hold
  // this channel's own shared_ptr.
  void onEnd(std::function<void()> cb);
  // Position inside the sound (wraps for each repetition); frozen once the channel is done.
  double positionMs() const;

  uint64_t id() const { return id_; }
  const std::shared_ptr<Sound>& sound() const { return sound_; }
  double startMs() const { return startMs_; }
  int repeats() const { return repeats_; }

 private:
  friend class Mixer;
  SoundChannel(uint64_t id, std::shared_ptr<Sound> sound, double startMs, int repeats, double volume);

  uint64_t id_;
  std::shared_ptr<Sound> sound_;
  double startMs_;
  int repeats_;
  double volume_;
  bool playing_ = true;
  double donePositionMs_ = 0;
  std::function<void()> onEnd_;
};

}  // namespace engine
