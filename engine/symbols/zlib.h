// zlib stream helpers shared by the bundle reader/writer and the asset library.
//   std::vector<uint8_t> packed = engine::deflateZlib(bytes.data(), bytes.size());
//   std::vector<uint8_t> plain; std::string err;
//   if (!engine::inflateZlib(packed.data(), packed.size(), &plain, &err)) logLine(err);
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Inflated data larger than this is refused as corrupt or hostile.
inline constexpr size_t kMaxInflatedBytes = size_t{256} << 20;

// Inflates one complete zlib stream (with header and checksum). Fails, with a reason in
// *error, on a damaged or truncated stream, bytes after its end, or output above maxOut.
bool inflateZlib(const uint8_t* data, size_t n, std::vector<uint8_t>* out, std::string* error,
                 size_t maxOut = kMaxInflatedBytes);

// Compresses into a zlib stream; level 0..9 (out-of-range values use zlib's default).
std::vector<uint8_t> deflateZlib(const uint8_t* data, size_t n, int level = 9);

}  // namespace engine
