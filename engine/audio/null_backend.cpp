// Silent back ends: voices keep time by game ticks only, so headless runs get end events
// on exactly the same tick every time. The recording one also lists what was asked of it.
#include <cmath>
#include <map>

#include "engine/audio/backend.h"

namespace engine {

// Only the first pass is shortened by the start offset; the later ones run whole. A 1000 ms sound
// started at 300 ms with 3 repeats lasts 700 + 2000 = 2700 ms. The formula counts on repeats being
// at least 1.
double voiceDurationMs(double lengthMs, double startMs, int repeats) {
  return (lengthMs - startMs) + lengthMs * (repeats - 1);
}

// Gives the place within the current pass, not the total time played. With the same 1000 ms sound,
// start 300 and 3 repeats, 900 ms elapsed gives p = 1200, which wraps to 200.
double voicePositionMs(double lengthMs, double startMs, int repeats, double elapsedMs) {
  // Must come before the wrap: at exactly 2700 ms fmod would give 0 rather than the full length,
  // and a zero-length sound started at 0 would divide by zero.
  if (elapsedMs >= voiceDurationMs(lengthMs, startMs, repeats)) return lengthMs;
  double p = startMs + elapsedMs;
  if (p < lengthMs) return p;
  return std::fmod(p - lengthMs, lengthMs);
}

namespace {

class NullBackend : public AudioBackend {
 public:
  std::string_view name() const override { return "null"; }

  bool startVoice(const VoiceStart& v) override {
    // The length is copied, so the voice does not need the sound afterwards.
    voices_[v.id] = Voice{v.sound->lengthMs(), v.startMs, v.repeats, 0};
    return true;
  }

  void stopVoice(uint64_t id) override { voices_.erase(id); }
  void stopAllVoices() override { voices_.clear(); }
  void setVoiceVolume(uint64_t, double) override {}

  double voicePositionMs(uint64_t id) const override {
    auto it = voices_.find(id);
    if (it == voices_.end()) return 0;
    const Voice& v = it->second;
    return engine::voicePositionMs(v.lengthMs, v.startMs, v.repeats, v.elapsedMs);
  }

  void collectEnded(double tickMs, std::vector<uint64_t>& ended) override {
    // Ids grow with each play, so ties end in the order they started.
    for (auto it = voices_.begin(); it != voices_.end();) {
      Voice& v = it->second;
      // Time moves only here, so positions asked for between two ticks stay the same.
      v.elapsedMs += tickMs;
      // The slack absorbs rounding in the summed 1/60 s ticks so 100 ms ends on tick 6, not 7.
      if (v.elapsedMs + 1e-6 >= voiceDurationMs(v.lengthMs, v.startMs, v.repeats)) {
        ended.push_back(it->first);
        // Erasing ends the life of v, so the id is reported first and the loop goes on from the
        // iterator erase returns.
        it = voices_.erase(it);
      } else {
        ++it;
      }
    }
  }

 protected:
  bool has(uint64_t id) const { return voices_.count(id) != 0; }

 private:
  struct Voice {
    double lengthMs;
    double startMs;
    int repeats;
    double elapsedMs;
  };
  std::map<uint64_t, Voice> voices_;
};

class RecordingBackend : public NullBackend {
 public:
  std::string_view name() const override { return "record"; }

  bool startVoice(const VoiceStart& v) override {
    names_[v.id] = v.sound->name();
    records_.push_back({PlayRecord::Kind::Play, v.id, v.sound->name(), v.startMs, v.repeats, v.volume});
    return NullBackend::startVoice(v);
  }

  void stopVoice(uint64_t id) override {
    // Recorded before the erasures below, because has() needs the voice and add() needs its name.
    // An unknown or already ended id leaves no record.
    if (has(id)) add(PlayRecord::Kind::Stop, id, 0);
    NullBackend::stopVoice(id);
    names_.erase(id);
  }

  void stopAllVoices() override {
    for (const auto& [id, name] : names_) add(PlayRecord::Kind::Stop, id, 0);
    NullBackend::stopAllVoices();
    names_.clear();
  }

  void setVoiceVolume(uint64_t id, double volume) override {
    if (has(id)) add(PlayRecord::Kind::Volume, id, volume);
  }

  void collectEnded(double tickMs, std::vector<uint64_t>& ended) override {
    // The caller's list may already hold ids; only those appended by this call get an End record.
    size_t first = ended.size();
    NullBackend::collectEnded(tickMs, ended);
    for (size_t i = first; i < ended.size(); ++i) {
      add(PlayRecord::Kind::End, ended[i], 0);
      names_.erase(ended[i]);
    }
  }

  const std::vector<PlayRecord>* records() const override { return &records_; }
  void clearRecords() override { records_.clear(); }

 private:
  void add(PlayRecord::Kind kind, uint64_t id, double volume) {
    // Must run while the id is still in names_, otherwise the record carries an empty sound name.
    auto it = names_.find(id);
    records_.push_back({kind, id, it == names_.end() ? std::string() : it->second, 0, 1, volume});
  }

  std::map<uint64_t, std::string> names_;  // voices still sounding, by id
  std::vector<PlayRecord> records_;
};

}  // namespace

std::unique_ptr<AudioBackend> makeNullBackend() { return std::make_unique<NullBackend>(); }
std::unique_ptr<AudioBackend> makeRecordingBackend() { return std::make_unique<RecordingBackend>(); }

}  // namespace engine
