/*
 * Keeps a table of playing channels in step with the one back end that produces the output. play()
 * registers a channel in active_ and starts a voice under the same id; if that fails, the id also
 * goes into failed_. update() gathers failed and finished ids, retires their channels and runs the
 * end callbacks, while the stop paths retire channels without running them. A null back end stands
 * in before start() and after shutdown().
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/audio/decode.h"
#include "engine/core/log.h"

namespace engine {
namespace {

double clampVolume(double v, const char* what) {
  if (v >= 0 && v <= 1) return v;
  double fixed = v > 1 ? 1.0 : 0.0;  // NaN lands here too
  logLine("audio: ", what, " ", v, " is outside 0..1; using ", fixed);
  return fixed;
}

}  // namespace

Mixer& Mixer::instance() {
  // Never destroyed: channel handles may outlive static destruction order at exit.
  static Mixer* mixer = new Mixer();
  return *mixer;
}

Mixer::Mixer() : backend_(makeNullBackend()) {}

bool Mixer::start(const std::string& backend) {
  // Also drops plays made before start, which the old output would never end.
  shutdown();
  bool ok = true;
  if (backend == "sdl") {
    std::string why;
    backend_ = openSdlBackend(why);
    if (!backend_) {
      logLine("audio: no sound device (", why, "); running silent");
      backend_ = makeNullBackend();
      ok = false;
    }
  } else if (backend == "record") {
    backend_ = makeRecordingBackend();
  } else {
    if (backend != "null") {
      logLine("audio: unknown output '", backend, "'; running silent");
      ok = false;
    }
    backend_ = makeNullBackend();
  }
  started_ = true;
  return ok;
}

void Mixer::shutdown() {
  // Must come before the back end is replaced, because it reads final positions from the old one.
  stopAll();
  backend_ = makeNullBackend();
  started_ = false;
  warnedNotStarted_ = false;
}

std::shared_ptr<Sound> Mixer::decode(const uint8_t* data, size_t size, const std::string& name,
                                     std::string* error) {
  return decodeSound(data, size, name, error);
}

std::shared_ptr<SoundChannel> Mixer::play(const std::shared_ptr<Sound>& sound, double startMs,
                                          int repeats, double volume) {
  if (!started_ && !warnedNotStarted_) {
    logLine("audio: play before Mixer::start; sounds stay silent");
    warnedNotStarted_ = true;
  }
  repeats = std::max(1, repeats);
  volume = clampVolume(volume, "volume");
  // Ids are not reused, so a late id in an ended list cannot match a newer channel.
  uint64_t id = nextId_++;
  if (!sound) {
    logLine("audio: play without a sound");
    std::shared_ptr<SoundChannel> channel(new SoundChannel(id, nullptr, 0, 1, volume));
    // Registered as playing although it has no voice, so the caller can still attach onEnd before
    // the next update ends it.
    active_.emplace(id, channel);
    failed_.push_back(id);
    return channel;
  }
  double length = sound->lengthMs();
  // Negated so that NaN fails the test too and becomes 0. A start of 5000 in a 3000 ms sound
  // becomes 3000.
  if (!(startMs >= 0 && startMs <= length)) {
    double fixed = startMs > length ? length : 0.0;
    logLine("audio: start ", startMs, " ms is outside '", sound->name(), "' (", length, " ms); using ", fixed);
    startMs = fixed;
  }
  std::shared_ptr<SoundChannel> channel(new SoundChannel(id, sound, startMs, repeats, volume));
  active_.emplace(id, channel);
  // The channel keeps its own volume and only the voice gets the product: 0.5 under a global 0.4
  // plays at 0.2.
  if (!backend_->startVoice({id, sound, startMs, repeats, volume * global_})) failed_.push_back(id);
  return channel;
}

void Mixer::setGlobalVolume(double v) {
  global_ = clampVolume(v, "global volume");
  for (auto& [id, channel] : active_) backend_->setVoiceVolume(id, channel->volume_ * global_);
}

void Mixer::stopAll() {
  // Positions are read while the voices still exist.
  for (auto& [id, channel] : active_) channel->donePositionMs_ = backend_->voicePositionMs(id);
  backend_->stopAllVoices();
  // Swapped out first: dropping a callback may release the last handle to a channel.
  auto stopped = std::exchange(active_, {});
  failed_.clear();
  for (auto& [id, channel] : stopped) {
    channel->playing_ = false;
    channel->onEnd_ = nullptr;
  }
}

void Mixer::update() {
  if (updating_) {
    logLine("audio: Mixer::update called from an end callback; ignored");
    return;
  }
  updating_ = true;
  // Taken by exchange, so a play that fails inside a callback below lands in the emptied list and
  // ends on the next update, not this one.
  std::vector<uint64_t> ended = std::exchange(failed_, {});
  backend_->collectEnded(kTickMs, ended);
  for (uint64_t id : ended) {
    // Looked up again each time: an earlier callback may have stopped this channel.
    auto it = active_.find(id);
    if (it == active_.end()) continue;
    // This local handle keeps the channel alive through its callback after the table entry is
    // gone.
    std::shared_ptr<SoundChannel> channel = std::move(it->second);
    active_.erase(it);
    channel->playing_ = false;
    channel->donePositionMs_ = channel->sound_ ? channel->sound_->lengthMs() : 0;
    // Moved out of the channel, so a callback that holds the channel's own handle no longer forms
    // a cycle and is released after it runs.
    auto callback = std::exchange(channel->onEnd_, nullptr);
    if (callback) callback();
  }
  updating_ = false;
}

const std::vector<PlayRecord>& Mixer::records() const {
  static const std::vector<PlayRecord> none;
  const auto* r = backend_->records();
  return r ? *r : none;
}

void Mixer::clearRecords() { backend_->clearRecords(); }

void Mixer::stopChannel(SoundChannel& channel) {
  auto it = active_.find(channel.id_);
  // Has to run before the erase below, since positionOf asks the back end only for channels still
  // in active_.
  channel.donePositionMs_ = positionOf(channel);
  channel.playing_ = false;
  // Held until return, so releasing a callback that owns this channel cannot destroy the channel
  // while it is in use here.
  auto callback = std::exchange(channel.onEnd_, nullptr);
  if (it == active_.end()) return;
  // Keep the handle alive until we are done with it; the caller may hold only a raw reference.
  std::shared_ptr<SoundChannel> keep = std::move(it->second);
  active_.erase(it);
  backend_->stopVoice(channel.id_);
}

void Mixer::applyVolume(SoundChannel& channel) {
  channel.volume_ = clampVolume(channel.volume_, "volume");
  // A channel that is no longer active just stores the clamped value.
  if (active_.count(channel.id_)) backend_->setVoiceVolume(channel.id_, channel.volume_ * global_);
}

double Mixer::positionOf(const SoundChannel& channel) const {
  if (!active_.count(channel.id_)) return channel.donePositionMs_;
  return backend_->voicePositionMs(channel.id_);
}

}  // namespace engine
