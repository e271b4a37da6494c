// Ogg Vorbis through vorbisfile directly, for the same thread-safety reason as MP3.
#include <vorbis/vorbisfile.h>

#include <cstdio>

#include "engine/audio/decoders.h"

namespace engine::audio_detail {
namespace {

// Reports whole items, as fread does: with 10 bytes left, a request for five items of 4 returns 2,
// though the cursor moves all 10. The zero check guards the division.
size_t readCallback(void* dst, size_t size, size_t count, void* source) {
  if (size == 0) return 0;
  return static_cast<MemoryReader*>(source)->read(dst, size * count) / size;
}

// vorbisfile expects 0 or -1 here, not the new position that MemoryReader returns.
int seekCallback(void* source, ogg_int64_t offset, int whence) {
  return static_cast<MemoryReader*>(source)->seek(offset, whence) < 0 ? -1 : 0;
}

long tellCallback(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->pos); }

}  // namespace

bool decodeOgg(const uint8_t* data, size_t size, Pcm& out, std::string& why) {
  MemoryReader reader{data, size, 0};
  OggVorbis_File file;
  // No close callback: the reader is a local view of the caller's bytes, so there is nothing to
  // release.
  ov_callbacks callbacks{readCallback, seekCallback, nullptr, tellCallback};
  if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0) {
    why = "bad Ogg Vorbis header";
    return false;
  }
  vorbis_info* info = ov_info(&file, -1);
  if (!info || info->channels <= 0 || info->rate <= 0) {
    ov_clear(&file);
    why = "Ogg Vorbis stream without a usable format";
    return false;
  }
  // Copied out because info points into state that ov_clear frees, and both values are needed
  // after it.
  int channels = info->channels;
  long rate = info->rate;
  const int bigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
  char buffer[16384];
  int section = 0;
  for (;;) {
    // Asks for signed 16-bit samples in host byte order, which is what AUDIO_S16SYS declares
    // below.
    long got = ov_read(&file, buffer, sizeof buffer, bigEndian, 2, 1, &section);
    if (got == 0) break;
    if (got == OV_HOLE) continue;  // a gap in the stream; decoding resumes after it
    if (got < 0) break;            // damaged data ends the sound where it is
    vorbis_info* now = ov_info(&file, section);
    if (!now || now->channels != channels || now->rate != rate) break;  // chained stream of another format
    out.bytes.insert(out.bytes.end(), buffer, buffer + got);
    // Checked after each block, so an overlong stream is refused soon after it passes the limit
    // instead of being decoded whole.
    if (longerThanAllowed(out.bytes.size(), 2, channels, static_cast<int>(rate), why)) {
      ov_clear(&file);
      return false;
    }
  }
  ov_clear(&file);
  // Keeps whole frames only: in stereo a frame is 4 bytes, so 4098 bytes would become 4096.
  size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(channels);
  out.bytes.resize(out.bytes.size() - out.bytes.size() % frameBytes);
  if (out.bytes.empty()) {
    why = "Ogg Vorbis holds no audio";
    return false;
  }
  out.format = AUDIO_S16SYS;
  out.channels = channels;
  out.rate = static_cast<int>(rate);
  return true;
}

}  // namespace engine::audio_detail
