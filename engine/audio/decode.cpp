#include "engine/audio/decode.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "engine/audio/decoders.h"
#include "engine/core/log.h"

namespace engine {
namespace audio_detail {

size_t MemoryReader::read(void* dst, size_t n) {
  size_t left = size - pos;
  if (n > left) n = left;
  if (n > 0) std::memcpy(dst, data + pos, n);
  pos += n;
  return n;
}

int64_t MemoryReader::seek(int64_t offset, int whence) {
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(pos)
                                                             : static_cast<int64_t>(size);
  int64_t target = base + offset;
  if (target < 0 || target > static_cast<int64_t>(size)) return -1;
  pos = static_cast<size_t>(target);
  return target;
}

bool longerThanAllowed(uint64_t bytes, int sampleBytes, int channels, int rate, std::string& why) {
  const uint64_t frameBytes = static_cast<uint64_t>(std::max(1, sampleBytes)) * std::max(1, channels);
  const uint64_t limit = uint64_t{Sound::kMaxSeconds} * static_cast<uint64_t>(std::max(1, rate)) * frameBytes;
  if (bytes <= limit) return false;
  why = "longer than " + std::to_string(Sound::kMaxSeconds) + " s (" + std::to_string(bytes) +
        " bytes of audio at " + std::to_string(rate) + " Hz)";
  return true;
}

}  // namespace audio_detail

namespace {

using audio_detail::Pcm;

enum class Container { Unknown, Wav, Mp3, Ogg };

Container sniff(const uint8_t* d, size_t n) {
  if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WAVE", 4) == 0)
    return Container::Wav;
  if (n >= 4 && std::memcmp(d, "OggS", 4) == 0) return Container::Ogg;
  if (n >= 3 && std::memcmp(d, "ID3", 3) == 0) return Container::Mp3;
  // MPEG audio frame sync: eleven set bits.
  if (n >= 2 && d[0] == 0xFF && (d[1] & 0xE0) == 0xE0) return Container::Mp3;
  return Container::Unknown;
}

// SDL_AudioCVT converts the whole buffer in one call and keeps all its state in the struct, so
// it is safe on a worker thread. (SDL_AudioStream was tried first; its resampler holds back
// the last few milliseconds even after a flush.)
bool toSoundFormat(Pcm& pcm, std::vector<int16_t>& out, std::string& why) {
  // SDL picks its converter routines on first use and stores them in globals; doing that once
  // here, under call_once, keeps concurrent first decodes from racing on them.
  static std::once_flag chooseConverters;
  std::call_once(chooseConverters, [] {
    SDL_AudioCVT warm;
    SDL_BuildAudioCVT(&warm, AUDIO_U8, 1, 22050, AUDIO_S16SYS, Sound::kChannels, Sound::kRate);
  });
  SDL_AudioCVT cvt;
  int built = SDL_BuildAudioCVT(&cvt, pcm.format, static_cast<Uint8>(pcm.channels), pcm.rate, AUDIO_S16SYS,
                                Sound::kChannels, Sound::kRate);
  if (built < 0) {
    why = std::string("cannot convert ") + std::to_string(pcm.channels) + " channels at " +
          std::to_string(pcm.rate) + " Hz: " + SDL_GetError();
    return false;
  }
  if (pcm.bytes.size() > static_cast<size_t>(INT32_MAX / std::max(1, cvt.len_mult))) {
    why = "decoded audio too long";
    return false;
  }
  cvt.len = static_cast<int>(pcm.bytes.size());
  // The converter works in place and needs len * len_mult bytes of room.
  pcm.bytes.resize(pcm.bytes.size() * static_cast<size_t>(std::max(1, cvt.len_mult)));
  if (built > 0) {
    cvt.buf = pcm.bytes.data();
    if (SDL_ConvertAudio(&cvt) != 0) {
      why = std::string("conversion failed: ") + SDL_GetError();
      return false;
    }
  } else {
    cvt.len_cvt = cvt.len;
  }
  out.resize(static_cast<size_t>(cvt.len_cvt) / sizeof(int16_t));
  if (!out.empty()) std::memcpy(out.data(), pcm.bytes.data(), out.size() * sizeof(int16_t));
  std::vector<uint8_t>().swap(pcm.bytes);
  return true;
}

}  // namespace

std::shared_ptr<Sound> decodeSound(const uint8_t* data, size_t size, const std::string& name,
                                   std::string* error) {
  std::string why;
  Pcm pcm;
  bool ok = false;
  // A single file over 2 GiB is certainly not a game sound, and SDL's readers take int sizes.
  constexpr size_t kMaxInput = size_t{1} << 31;
  if (!data || size == 0) {
    why = "no data";
  } else if (size >= kMaxInput) {
    why = "file too large";
  } else {
    switch (sniff(data, size)) {
      case Container::Wav: ok = audio_detail::decodeWav(data, size, pcm, why); break;
      case Container::Mp3: ok = audio_detail::decodeMp3(data, size, pcm, why); break;
      case Container::Ogg: ok = audio_detail::decodeOgg(data, size, pcm, why); break;
      case Container::Unknown: why = "not MP3, WAV or Ogg Vorbis data"; break;
    }
  }
  std::vector<int16_t> samples;
  if (ok) ok = toSoundFormat(pcm, samples, why);
  if (!ok) {
    logLine("audio: cannot decode '", name, "': ", why);
    if (error) *error = why;
    return nullptr;
  }
  if (error) error->clear();
  return std::make_shared<Sound>(name, std::move(samples));
}

}  // namespace engine
