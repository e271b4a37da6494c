// MP3 through libmpg123 directly rather than SDL_mixer's chunk loader: that loader refuses to
// work until the device is open and reads the mixer's globals, while an mpg123 handle is
// private to this call, so level loading can decode on worker threads.
#include <mpg123.h>

#include <cstdio>
#include <mutex>

#include "engine/audio/decoders.h"

namespace engine::audio_detail {
namespace {

mpg123_ssize_t readCallback(void* handle, void* buffer, size_t n) {
  return static_cast<mpg123_ssize_t>(static_cast<MemoryReader*>(handle)->read(buffer, n));
}

off_t seekCallback(void* handle, off_t offset, int whence) {
  return static_cast<off_t>(static_cast<MemoryReader*>(handle)->seek(offset, whence));
}

struct Handle {
  mpg123_handle* mh = nullptr;
  ~Handle() {
    if (!mh) return;
    mpg123_close(mh);
    mpg123_delete(mh);
  }
};

}  // namespace

bool decodeMp3(const uint8_t* data, size_t size, Pcm& out, std::string& why) {
  // Once per process; a no-op in current libmpg123 but still required by older ones.
  static std::once_flag initOnce;
  std::call_once(initOnce, [] { mpg123_init(); });

  int err = MPG123_OK;
  Handle h;
  h.mh = mpg123_new(nullptr, &err);
  if (!h.mh) {
    why = std::string("mp3 decoder unavailable: ") + mpg123_plain_strerror(err);
    return false;
  }
  mpg123_param(h.mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // 16-bit output at the file's own rate and channel count; decode.cpp converts from there.
  mpg123_format_none(h.mh);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i)
    mpg123_format(h.mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

  MemoryReader reader{data, size, 0};
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_replace_reader_handle(h.mh, readCallback, seekCallback, nullptr) != MPG123_OK ||
      mpg123_open_handle(h.mh, &reader) != MPG123_OK ||
      mpg123_getformat(h.mh, &rate, &channels, &encoding) != MPG123_OK) {
    why = std::string("bad MP3: ") + mpg123_strerror(h.mh);
    return false;
  }

  std::vector<uint8_t>& bytes = out.bytes;
  unsigned char buffer[16384];
  for (;;) {
    size_t done = 0;
    int r = mpg123_read(h.mh, buffer, sizeof buffer, &done);
    bytes.insert(bytes.end(), buffer, buffer + done);
    if (longerThanAllowed(bytes.size(), 2, channels, static_cast<int>(rate), why)) return false;
    if (r == MPG123_DONE) break;
    if (r == MPG123_NEW_FORMAT) {
      long newRate = 0;
      int newChannels = 0;
      mpg123_getformat(h.mh, &newRate, &newChannels, &encoding);
      if (newRate == rate && newChannels == channels) continue;
      break;  // a stream that changes format midway keeps its first part
    }
    if (r != MPG123_OK) {
      // A damaged tail keeps what decoded before it; nothing decoded means bad data.
      if (!bytes.empty()) break;
      why = std::string("bad MP3: ") + mpg123_strerror(h.mh);
      return false;
    }
  }
  size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(channels);
  bytes.resize(bytes.size() - bytes.size() % frameBytes);
  if (bytes.empty()) {
    why = "MP3 holds no audio frames";
    return false;
  }
  out.format = AUDIO_S16SYS;
  out.channels = channels;
  out.rate = static_cast<int>(rate);
  return true;
}

}  // namespace engine::audio_detail
