// The output behind the Mixer: the SDL_mixer device, a silent clock, or a silent recorder.
// The Mixer hands each back end voices by id and asks once per tick which ones ended;
// every call comes from the main thread.
//   std::unique_ptr<engine::AudioBackend> b = engine::makeNullBackend();
//   b->startVoice({id, sound, 0, 1, 1.0});
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/play_record.h"
#include "engine/audio/sound.h"

namespace engine {

struct VoiceStart {
  uint64_t id = 0;
  std::shared_ptr<Sound> sound;  // never null
  double startMs = 0;            // within 0..sound length
  int repeats = 1;               // at least 1
  double volume = 1;             // effective: channel x global
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual std::string_view name() const = 0;
  // False when the voice could not start; the back end has logged why.
  virtual bool startVoice(const VoiceStart& voice) = 0;
  // Silences a voice; it is not reported as ended. Unknown ids are ignored.
  virtual void stopVoice(uint64_t id) = 0;
  virtual void stopAllVoices() = 0;
  virtual void setVoiceVolume(uint64_t id, double volume) = 0;
  virtual double voicePositionMs(uint64_t id) const = 0;
  // Advances by one game tick of tickMs and appends the voices whose last repetition ended.
  virtual void collectEnded(double tickMs, std::vector<uint64_t>& ended) = 0;
  // Only the recording back end keeps records.
  virtual const std::vector<PlayRecord>* records() const { return nullptr; }
  virtual void clearRecords() {}
};

std::unique_ptr<AudioBackend> makeNullBackend();
std::unique_ptr<AudioBackend> makeRecordingBackend();
// Opens the SDL_mixer output device; null with the reason in `why` when no device opens.
std::unique_ptr<AudioBackend> openSdlBackend(std::string& why);

// Total play time of a voice: the first pass runs from startMs, later passes are whole.
double voiceDurationMs(double lengthMs, double startMs, int repeats);
// Position inside the sound after elapsedMs of play; stays at the end once all passes are done.
double voicePositionMs(double lengthMs, double startMs, int repeats, double elapsedMs);

}  // namespace engine
