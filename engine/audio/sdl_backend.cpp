// Output through SDL_mixer channels. Each voice gets a channel of its own that stays reserved
// until the main thread has seen the voice end, so a finished channel is never handed to a
// new sound while its end report is still on the way.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "engine/audio/backend.h"
#include "engine/audio/output_probe.h"
#include "engine/core/log.h"

namespace engine {
namespace {

constexpr int kInitialChannels = 32;

// State the audio thread touches, guarded by `mutex`. Lock order: never call into SDL_mixer
// while holding `mutex`, because SDL_mixer calls us back with its audio lock held.
struct Shared {
  struct Slot {
    uint64_t voice = 0;          // 0: free, or stopped on purpose (its end is not reported)
    Mix_Chunk* next = nullptr;   // whole-sound chunk to chain after an offset first pass
    int nextLoops = 0;
  };
  std::mutex mutex;
  std::vector<Slot> slots;
  std::vector<std::pair<int, uint64_t>> finished;  // channel, voice
};

// SDL_mixer's finished hook carries no user pointer; only one device is open at a time.
std::atomic<Shared*> g_shared{nullptr};

// Runs on the audio thread, or inside Mix_HaltChannel on the main thread. It only records the
// end, or chains the whole-sound passes; callbacks reach the game later, from Mixer::update.
void SDLCALL channelFinished(int channel) {
  Shared* s = g_shared.load(std::memory_order_acquire);
  if (!s) return;
  Mix_Chunk* next = nullptr;
  int loops = 0;
  uint64_t voice = 0;
  {
    std::lock_guard lock(s->mutex);
    if (channel < 0 || static_cast<size_t>(channel) >= s->slots.size()) return;
    Shared::Slot& slot = s->slots[static_cast<size_t>(channel)];
    if (slot.voice == 0) return;
    voice = slot.voice;
    if (!slot.next) {
      s->finished.emplace_back(channel, voice);
      return;
    }
    next = std::exchange(slot.next, nullptr);
    loops = slot.nextLoops;
  }
  // Chaining the whole-sound passes here, inside the mixing pass that ended the first one,
  // keeps a loop started at an offset free of gaps; SDL_mixer keeps filling the same buffer.
  if (Mix_PlayChannel(channel, next, loops) < 0) {
    std::lock_guard lock(s->mutex);
    s->finished.emplace_back(channel, voice);
  }
}

int toMixVolume(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * MIX_MAX_VOLUME)); }

class SdlBackend : public AudioBackend {
 public:
  ~SdlBackend() override { close(); }

  bool open(std::string& why) {
    if (why = missingSoundOutput(); !why.empty()) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why = SDL_GetError();
      return false;
    }
    // No allowed changes: SDL converts to the hardware if it must, so chunks can point
    // straight into Sound buffers.
    if (Mix_OpenAudioDevice(Sound::kRate, AUDIO_S16SYS, Sound::kChannels, 1024, nullptr, 0) != 0) {
      why = Mix_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&rate, &format, &channels) || rate != Sound::kRate || format != AUDIO_S16SYS ||
        channels != Sound::kChannels) {
      why = "device opened in an unexpected format";
      Mix_CloseAudio();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    shared_.slots.resize(kInitialChannels);
    shared_.finished.reserve(kInitialChannels);
    Mix_AllocateChannels(kInitialChannels);
    g_shared.store(&shared_, std::memory_order_release);
    Mix_ChannelFinished(channelFinished);
    open_ = true;
    return true;
  }

  std::string_view name() const override { return "sdl"; }

  bool startVoice(const VoiceStart& v) override {
    const Sound& sound = *v.sound;
    size_t frames = sound.frames();
    if (frames * Sound::kFrameBytes > UINT32_MAX) {
      logLine("audio: '", sound.name(), "' is too long to play");
      return false;
    }
    size_t offset = std::min(frames, static_cast<size_t>(std::llround(v.startMs * Sound::kRate / 1000.0)));
    Voice voice;
    voice.sound = v.sound;
    voice.startMs = v.startMs;
    voice.repeats = v.repeats;
    voice.started = Clock::now();
    // Later passes are whole: repeats - 1 of them after the first.
    int laterPasses = v.repeats - 1;
    Mix_Chunk* first = nullptr;
    int firstLoops = 0;
    if (frames == 0 || (offset == frames && laterPasses == 0)) {
      endedNow_.push_back(v.id);  // nothing left to play: ends on the next tick
      return true;
    }
    if (offset == 0 || offset == frames) {
      // An offset at the very end skips the empty first pass.
      voice.whole = chunkAt(sound, 0);
      first = voice.whole;
      firstLoops = offset == 0 ? laterPasses : laterPasses - 1;
    } else {
      voice.head = chunkAt(sound, offset);
      first = voice.head;
      if (laterPasses > 0) voice.whole = chunkAt(sound, 0);
    }
    if (!first || (laterPasses > 0 && offset != 0 && offset != frames && !voice.whole)) {
      logLine("audio: cannot play '", sound.name(), "': ", Mix_GetError());
      freeChunks(voice);
      return false;
    }
    int channel = freeChannel();
    if (channel < 0) {
      logLine("audio: no mixer channel for '", sound.name(), "'");
      freeChunks(voice);
      return false;
    }
    {
      std::lock_guard lock(shared_.mutex);
      Shared::Slot& slot = shared_.slots[static_cast<size_t>(channel)];
      slot.voice = v.id;
      slot.next = first == voice.head ? voice.whole : nullptr;
      slot.nextLoops = laterPasses - 1;
    }
    Mix_Volume(channel, toMixVolume(v.volume));
    if (Mix_PlayChannel(channel, first, firstLoops) < 0) {
      logLine("audio: cannot play '", sound.name(), "': ", Mix_GetError());
      releaseSlot(channel);
      freeChunks(voice);
      return false;
    }
    voice.channel = channel;
    voices_.emplace(v.id, std::move(voice));
    return true;
  }

  void stopVoice(uint64_t id) override {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    releaseSlot(it->second.channel);  // first, so the halt below reports nothing
    Mix_HaltChannel(it->second.channel);
    freeChunks(it->second);
    voices_.erase(it);
  }

  void stopAllVoices() override {
    {
      std::lock_guard lock(shared_.mutex);
      for (auto& slot : shared_.slots) slot = Shared::Slot{};
      shared_.finished.clear();
    }
    Mix_HaltChannel(-1);
    for (auto& [id, voice] : voices_) freeChunks(voice);
    voices_.clear();
    endedNow_.clear();
  }

  void setVoiceVolume(uint64_t id, double volume) override {
    auto it = voices_.find(id);
    if (it != voices_.end()) Mix_Volume(it->second.channel, toMixVolume(volume));
  }

  // SDL_mixer does not report a channel's read position, so this is wall time since the start;
  // it runs ahead of what is heard by about one device buffer.
  double voicePositionMs(uint64_t id) const override {
    auto it = voices_.find(id);
    if (it == voices_.end()) return 0;
    const Voice& v = it->second;
    double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - v.started).count();
    return engine::voicePositionMs(v.sound->lengthMs(), v.startMs, v.repeats, elapsed);
  }

  void collectEnded(double, std::vector<uint64_t>& ended) override {
    ended.insert(ended.end(), endedNow_.begin(), endedNow_.end());
    endedNow_.clear();
    std::vector<std::pair<int, uint64_t>> finished;
    {
      std::lock_guard lock(shared_.mutex);
      finished.swap(shared_.finished);
      shared_.finished.reserve(finished.capacity());
    }
    for (auto [channel, id] : finished) {
      auto it = voices_.find(id);
      if (it == voices_.end() || it->second.channel != channel) continue;  // stopped meanwhile
      ended.push_back(id);
      releaseSlot(channel);
      freeChunks(it->second);
      voices_.erase(it);
    }
  }

 private:
  using Clock = std::chrono::steady_clock;

  struct Voice {
    std::shared_ptr<Sound> sound;  // keeps the samples alive while chunks point into them
    Mix_Chunk* head = nullptr;     // first pass from the start offset
    Mix_Chunk* whole = nullptr;
    int channel = -1;
    double startMs = 0;
    int repeats = 1;
    Clock::time_point started;
  };

  // Chunks only point into the Sound's samples (Mix_QuickLoad_RAW copies nothing); the
  // Sound format equals the device format, checked at open. One pair per voice, so freeing
  // them can never halt another voice that plays the same sound.
  static Mix_Chunk* chunkAt(const Sound& sound, size_t frame) {
    auto* base = reinterpret_cast<Uint8*>(const_cast<int16_t*>(sound.samples().data()));
    size_t bytes = (sound.frames() - frame) * Sound::kFrameBytes;
    return Mix_QuickLoad_RAW(base + frame * Sound::kFrameBytes, static_cast<Uint32>(bytes));
  }

  static void freeChunks(Voice& v) {
    if (v.head) Mix_FreeChunk(v.head);
    if (v.whole) Mix_FreeChunk(v.whole);
    v.head = v.whole = nullptr;
  }

  void releaseSlot(int channel) {
    std::lock_guard lock(shared_.mutex);
    if (channel >= 0 && static_cast<size_t>(channel) < shared_.slots.size())
      shared_.slots[static_cast<size_t>(channel)] = Shared::Slot{};
  }

  // A channel nobody owns, doubling the channel count when all are taken so no effect is dropped.
  int freeChannel() {
    size_t count = 0;
    {
      std::lock_guard lock(shared_.mutex);
      for (size_t i = 0; i < shared_.slots.size(); ++i)
        if (shared_.slots[i].voice == 0) return static_cast<int>(i);
      count = shared_.slots.size();
      shared_.slots.resize(count * 2);
    }
    int now = Mix_AllocateChannels(static_cast<int>(count * 2));
    if (now <= static_cast<int>(count)) {
      std::lock_guard lock(shared_.mutex);
      shared_.slots.resize(count);
      return -1;
    }
    return static_cast<int>(count);
  }

  void close() {
    if (!open_) return;
    open_ = false;
    Mix_ChannelFinished(nullptr);
    g_shared.store(nullptr, std::memory_order_release);
    Mix_HaltChannel(-1);
    for (auto& [id, voice] : voices_) freeChunks(voice);
    voices_.clear();
    Mix_CloseAudio();
    // Someone may have shut SDL down already at exit; then there is nothing left to release.
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  Shared shared_;
  std::unordered_map<uint64_t, Voice> voices_;
  std::vector<uint64_t> endedNow_;
  bool open_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> openSdlBackend(std::string& why) {
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->open(why)) return nullptr;
  return backend;
}

}  // namespace engine
