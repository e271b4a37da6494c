/*
 * Inflates and deflates whole buffers through zlib's streaming interface, feeding input and output
 * in pieces of at most 1 MiB. Both loops keep their own positions, refill the input when zlib has
 * used it up, grow the output when it is full and run until zlib reports the end of the stream.
 * Inflating reports failure with a reason, deflating with an empty vector.
 */
#include "engine/symbols/zlib.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace engine {
namespace {

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

bool inflateZlib(const uint8_t* data, size_t n, std::vector<uint8_t>* out, std::string* error,
                 size_t maxOut) {
  // Cleared before any input is read, so `data` must not point into *out.
  out->clear();
  if (n == 0 || !data) {
    setError(error, "no compressed data");
    return false;
  }
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) {
    setError(error, "zlib could not start inflating");
    return false;
  }
  // Fed in chunks so sizes above what uInt holds work too.
  constexpr size_t kChunk = size_t{1} << 20;
  size_t inPos = 0;
  int rc = Z_OK;
  std::string reason;
  // The buffer may grow to one byte past maxOut, which is how excess output shows. With maxOut
  // 100, a 100-byte result leaves one byte spare, while a 101st byte fills the buffer and is
  // refused, either at the top of the loop or after it if the stream ends right there.
  out->resize(std::min<size_t>(std::max<size_t>(n * 4, 4096), maxOut + 1));
  size_t outPos = 0;
  while (rc != Z_STREAM_END) {
    if (outPos == out->size()) {
      if (out->size() > maxOut) {
        reason = "inflated data is larger than " + std::to_string(maxOut) + " bytes";
        break;
      }
      out->resize(std::min(out->size() * 2, maxOut + 1));
    }
    if (zs.avail_in == 0 && inPos < n) {
      size_t take = std::min(kChunk, n - inPos);
      zs.next_in = const_cast<Bytef*>(data + inPos);
      zs.avail_in = static_cast<uInt>(take);
      inPos += take;
    }
    size_t room = std::min(kChunk, out->size() - outPos);
    zs.next_out = out->data() + outPos;
    zs.avail_out = static_cast<uInt>(room);
    rc = inflate(&zs, Z_NO_FLUSH);
    outPos += room - zs.avail_out;
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
      reason = std::string("not a valid zlib stream (") + (zs.msg ? zs.msg : "corrupt data") + ")";
      break;
    }
    // Z_BUF_ERROR alone just means no progress was possible. It proves truncation once the input
    // is used up while output space is left.
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && inPos == n && zs.avail_out != 0) {
      reason = "zlib stream is truncated";
      break;
    }
  }
  // Counts the unread rest of the current piece plus the input not yet fed. For a 42-byte stream
  // in a 50-byte buffer that is 8 + 0.
  size_t unused = zs.avail_in + (n - inPos);
  inflateEnd(&zs);
  if (reason.empty() && outPos > maxOut)
    reason = "inflated data is larger than " + std::to_string(maxOut) + " bytes";
  if (reason.empty() && unused != 0)
    reason = std::to_string(unused) + " stray bytes after the zlib stream";
  if (!reason.empty()) {
    out->clear();
    setError(error, reason);
    return false;
  }
  out->resize(outPos);
  out->shrink_to_fit();
  return true;
}

// A successful result is not empty even for n == 0, since a zlib stream has a header and checksum.
std::vector<uint8_t> deflateZlib(const uint8_t* data, size_t n, int level) {
  if (level < 0 || level > 9) level = Z_DEFAULT_COMPRESSION;
  z_stream zs{};
  if (deflateInit(&zs, level) != Z_OK) return {};
  std::vector<uint8_t> out(deflateBound(&zs, static_cast<uLong>(std::min<size_t>(
                               n, std::numeric_limits<uLong>::max()))) + 64);
  constexpr size_t kChunk = size_t{1} << 20;
  size_t inPos = 0, outPos = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (zs.avail_in == 0 && inPos < n) {
      size_t take = std::min(kChunk, n - inPos);
      zs.next_in = const_cast<Bytef*>(data + inPos);
      zs.avail_in = static_cast<uInt>(take);
      inPos += take;
    }
    // The bound is meant for a single deflate call; with several calls the buffer can still fill
    // up, so it grows.
    if (outPos == out.size()) out.resize(out.size() * 2);
    size_t room = std::min(kChunk, out.size() - outPos);
    zs.next_out = out.data() + outPos;
    zs.avail_out = static_cast<uInt>(room);
    // For 2.5 MiB, two pieces go in with Z_NO_FLUSH and the last half with Z_FINISH, which is then
    // repeated until Z_STREAM_END.
    rc = deflate(&zs, inPos == n ? Z_FINISH : Z_NO_FLUSH);  // all input handed over
    outPos += room - zs.avail_out;
    if (rc == Z_STREAM_ERROR) {
      deflateEnd(&zs);
      return {};
    }
  }
  deflateEnd(&zs);
  out.resize(outPos);
  return out;
}

}  // namespace engine
