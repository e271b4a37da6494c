// Files whose declared sizes lie: refused before SDL allocates what they claim.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "audio_fixtures.h"
#include "engine/audio/decode.h"
#include "engine/core/log.h"

namespace {

// While alive, SDL's allocations go through malloc and the largest request is remembered.
class LargestSdlAllocation {
 public:
  // The captureless lambdas convert to the plain function pointers SDL takes; these carry no user
  // data, so the maximum lives in a static that each new instance resets to 0.
  LargestSdlAllocation() {
    SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
    largest_ = 0;
    SDL_SetMemoryFunctions(
        [](size_t n) { return note(n), std::malloc(n); },
        [](size_t count, size_t n) { return note(count * n), std::calloc(count, n); },
        [](void* p, size_t n) { return note(n), std::realloc(p, n); }, [](void* p) { std::free(p); });
  }
  ~LargestSdlAllocation() { SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_); }
  LargestSdlAllocation(const LargestSdlAllocation&) = delete;
  LargestSdlAllocation& operator=(const LargestSdlAllocation&) = delete;
  size_t largest() const { return largest_; }

 private:
  static void note(size_t n) { largest_ = std::max(largest_, n); }
  static inline size_t largest_ = 0;
  SDL_malloc_func malloc_;
  SDL_calloc_func calloc_;
  SDL_realloc_func realloc_;
  SDL_free_func free_;
};

// Overwrites four existing bytes, lowest first, so at + 4 must not exceed the vector's size.
void putLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// makeWav's layout: RIFF header (12), fmt chunk (24), data chunk header at 36.
std::vector<uint8_t> withListChunkClaiming(std::vector<uint8_t> wav, uint32_t length) {
  const uint8_t list[] = {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'I', 'N', 'F', 'O'};
  // The 12 new bytes push the data header from 36 to 48, and the LIST chunk's length field lands
  // at 40.
  wav.insert(wav.begin() + 36, std::begin(list), std::end(list));
  putLe32(wav, 40, length);
  return wav;
}

TEST(ForgedSound, DeclaredSizesBeyondTheFileOrTheLongestSoundAreRefused) {
  // 335 one-byte frames: a 379-byte file.
  std::vector<uint8_t> fourGigabytes = audio_test::makeWav(8000, 1, 8, 41.875);
  ASSERT_EQ(fourGigabytes.size(), 379u);
  // In an unmodified makeWav file offset 40 is the data chunk's length; 0xFFFFFFF0 is the
  // 4294967280 expected in the reason.
  putLe32(fourGigabytes, 40, 0xFFFFFFF0u);
  // 601 s at 8000 bytes a second is 4808000 bytes, really present, so the declared sizes are true
  // and the length is what gets refused.
  std::vector<uint8_t> tenMinutesAndMore = audio_test::makeWav(8000, 1, 8, 601'000);

  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"data chunk claiming 4 GB", fourGigabytes, "declares 4294967280 bytes"},
      {"chunk before the data claiming 2 GB", withListChunkClaiming(audio_test::makeWav(8000, 1, 8, 10), 0x80000000u),
       "'LIST' declares"},
      {"honest but longer than any game sound", tenMinutesAndMore, "longer than 600 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::LogCapture log;
    // Created anew for each case, so the maximum covers this decode and not the one before.
    LargestSdlAllocation sdl;
    std::string why;
    EXPECT_FALSE(engine::decodeSound(c.bytes.data(), c.bytes.size(), "forged.wav", &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(log.lines().size(), 1u);
    // 1 MiB is below the 4.8 MB of the ten-minute file, so loading its samples through SDL before
    // the length check would fail here.
    EXPECT_LT(sdl.largest(), size_t{1} << 20);
  }
}

}  // namespace
