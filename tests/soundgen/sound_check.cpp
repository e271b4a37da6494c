/*
 * Decodes a whole MP3 held in memory to interleaved floats through libmpg123's feed interface; if
 * the decoder cannot be set up, the result is empty with zero channels.
 */
#include "sound_check.h"

#include <mpg123.h>

#include <cstring>

namespace soundgen::test {

Decoded decodeMp3(const std::vector<std::uint8_t>& bytes) {
  Decoded out;
  int err = MPG123_OK;
  mpg123_handle* h = mpg123_new(nullptr, &err);
  if (!h) return out;
  mpg123_param(h, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
  // Clears the default formats, then allows float alone at each rate, so samples keep the stream's
  // own rate and are not clipped to integers.
  mpg123_format_none(h);
  const long* rates = nullptr;
  std::size_t count = 0;
  mpg123_rates(&rates, &count);
  for (std::size_t i = 0; i < count; ++i) mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  if (mpg123_open_feed(h) != MPG123_OK || mpg123_feed(h, bytes.data(), bytes.size()) != MPG123_OK) {
    mpg123_delete(h);
    return out;
  }
  std::vector<unsigned char> chunk(1 << 16);
  for (;;) {
    std::size_t got = 0;
    int rc = mpg123_read(h, chunk.data(), chunk.size(), &got);
    if (rc == MPG123_NEW_FORMAT) {
      long rate = 0;
      int enc = 0;
      mpg123_getformat(h, &rate, &out.channels, &enc);
      out.rate = static_cast<int>(rate);
    }
    // Data is stored before the exit check, so samples delivered with the final status are kept.
    if (got >= sizeof(float)) {
      const std::size_t old = out.samples.size();
      out.samples.resize(old + got / sizeof(float));
      std::memcpy(out.samples.data() + old, chunk.data(), got / sizeof(float) * sizeof(float));
    }
    if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) break;
  }
  mpg123_delete(h);
  return out;
}

}  // namespace soundgen::test
