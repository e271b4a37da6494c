// The game's sound output: decode sounds, play them on channels, get end callbacks.
//   auto& mixer = engine::Mixer::instance();
//   mixer.start();                           // "sdl", silent "null" when no device opens
//   auto click = mixer.decode(bytes.data(), bytes.size(), "click.mp3", &why);
//   auto ch = mixer.play(click, 0, 1, 0.8);
//   each tick: mixer.update();               // delivers end callbacks
// Everything but decode() belongs to the main thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/backend.h"
#include "engine/audio/channel.h"
#include "engine/audio/play_record.h"
#include "engine/audio/sound.h"

namespace engine {

class Mixer {
 public:
  // Game time of one update() call; the silent back ends count time in these ticks.
  static constexpr double kTickMs = 1000.0 / 60.0;
  // "Effectively endless" repeat count used by the game for looping music.
  static constexpr int kEndless = 99999;

  static Mixer& instance();

  // "sdl" (falls back to "null" with one log line when no device opens), "null" or "record".
  // Restarts when already running. Returns false when it fell back to the silent output.
  bool start(const std::string& backend = "sdl");
  // Stops every channel (no end callbacks) and closes the device.
  void shutdown();
  bool started() const { return started_; }
  std::string_view backendName() const { return backend_->name(); }

  // Same as engine::decodeSound; safe on worker threads, it touches no mixer state.
  std::shared_ptr<Sound> decode(const uint8_t* data, size_t size, const std::string& name,
                                std::string* error = nullptr);

  // repeats 0 and 1 play once; startMs is the offset of the first repetition, later ones
  // start at 0. Never returns null: a play that cannot sound is logged and its channel ends
  // on the next update, so game flow waiting for the end goes on.
  std::shared_ptr<SoundChannel> play(const std::shared_ptr<Sound>& sound, double startMs = 0,
                                     int repeats = 0, double volume = 1);

  // Multiplies every channel's volume, applied at once to playing channels.
  void setGlobalVolume(double v);
  double globalVolume() const { return global_; }

  // Stops every channel; none of them raises an end event.
  void stopAll();
  // Once per tick on the main thread: delivers end callbacks. A callback may play or stop
  // sounds; a channel stopped by an earlier callback of the same update is not reported.
  void update();
  size_t playingCount() const { return active_.size(); }

  // Filled by the "record" back end only; empty otherwise. Valid until the next start/shutdown.
  const std::vector<PlayRecord>& records() const;
  void clearRecords();

 private:
  friend class SoundChannel;
  Mixer();

  void stopChannel(SoundChannel& channel);
  void applyVolume(SoundChannel& channel);
  double positionOf(const SoundChannel& channel) const;

  std::unique_ptr<AudioBackend> backend_;
  std::map<uint64_t, std::shared_ptr<SoundChannel>> active_;  // until stopped or end delivered
  std::vector<uint64_t> failed_;                               // end due on the next update
  uint64_t nextId_ = 1;
  double global_ = 1;
  bool started_ = false;
  bool warnedNotStarted_ = false;
  bool updating_ = false;
};

}  // namespace engine
