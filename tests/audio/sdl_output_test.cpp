// The SDL_mixer output on SDL's dummy driver (set by the test runner), which consumes audio at
// about real speed. Waits are bounded; lengths are measured in mixed audio, not wall time.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "audio_fixtures.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"

using audio_test::makeWav;
using engine::Mixer;

namespace {

// Counts device buffers in which some channel is still playing after mixing, i.e. how much
// audio the sounds took, to within one buffer.
std::atomic<long> g_playingBytes{0};
void SDLCALL countPlaying(void*, Uint8*, int len) {
  if (Mix_Playing(-1) > 0) g_playingBytes += len;
}
double playingMs() { return g_playingBytes.load() * 1000.0 / (engine::Sound::kRate * engine::Sound::kFrameBytes); }

class SdlOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    mixer.setGlobalVolume(1);
    ASSERT_TRUE(mixer.start("sdl"));
    ASSERT_EQ(mixer.backendName(), "sdl");
  }
  void TearDown() override {
    Mix_SetPostMix(nullptr, nullptr);
    mixer.shutdown();
  }

  // A tone decoded the way the game does it, so the samples are real, not silence.
  std::shared_ptr<engine::Sound> tone(const std::string& name, double ms) {
    auto wav = makeWav(engine::Sound::kRate, 1, 16, ms);
    auto s = mixer.decode(wav.data(), wav.size(), name);
    EXPECT_TRUE(s);
    return s;
  }

  // Updates the mixer until `done`, for at most three seconds.
  template <class Pred>
  bool pumpUntil(Pred done) {
    for (Uint64 until = SDL_GetTicks64() + 3000; SDL_GetTicks64() < until;) {
      mixer.update();
      if (done()) return true;
      SDL_Delay(1);
    }
    return false;
  }

  Mixer& mixer = Mixer::instance();
};

TEST_F(SdlOutputTest, PlaysFromTheOffsetThenRepeatsWholeAndEndsOnce) {
  const struct {
    double lengthMs, startMs;
    int repeats;
    double heardMs;
  } cases[] = {
      {200, 0, 0, 200},
      {100, 0, 3, 300},
      {400, 300, 2, 500},  // 100 ms from the offset, then one whole pass
      {150, 150, 2, 150},  // offset at the very end: only the whole pass sounds
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lengthMs << " ms from " << c.startMs << " x" << c.repeats);
    auto sound = tone("tone", c.lengthMs);
    ASSERT_TRUE(sound);
    Mix_SetPostMix(countPlaying, nullptr);
    g_playingBytes = 0;
    auto ch = mixer.play(sound, c.startMs, c.repeats);
    int ends = 0;
    ch->onEnd([&] { ++ends; });
    ASSERT_TRUE(pumpUntil([&] { return ends > 0; }));
    Mix_SetPostMix(nullptr, nullptr);
    const double buffer = 1024 * 1000.0 / engine::Sound::kRate;
    EXPECT_NEAR(playingMs(), c.heardMs, 2 * buffer);
    for (int i = 0; i < 10; ++i) mixer.update();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(ch->playing());
  }
}

TEST_F(SdlOutputTest, PositionStartsAtTheOffset) {
  auto ch = mixer.play(tone("long", 2000), 1500);
  EXPECT_GE(ch->positionMs(), 1500);
  EXPECT_LT(ch->positionMs(), 1700);
  ch->stop();
}

TEST_F(SdlOutputTest, StopAndStopAllReportNothing) {
  int stoppedEnds = 0, laterEnds = 0;
  auto a = mixer.play(tone("a", 30));
  auto b = mixer.play(tone("b", 30));
  auto c = mixer.play(tone("c", 30));
  for (auto* ch : {&a, &b, &c}) (*ch)->onEnd([&] { ++stoppedEnds; });
  a->stop();
  mixer.stopAll();
  // Once a later sound has come and gone, any report from the stopped ones would have arrived.
  auto later = mixer.play(tone("later", 120));
  later->onEnd([&] { ++laterEnds; });
  ASSERT_TRUE(pumpUntil([&] { return laterEnds > 0; }));
  EXPECT_EQ(stoppedEnds, 0);
  EXPECT_EQ(laterEnds, 1);
}

TEST_F(SdlOutputTest, ManySoundsAtOnceAllPlayAndAllEnd) {
  auto sound = tone("pop", 80);
  int ends = 0;
  const int count = 70;  // more than the initial 32 channels, twice over
  for (int i = 0; i < count; ++i) mixer.play(sound)->onEnd([&] { ++ends; });
  EXPECT_GE(Mix_AllocateChannels(-1), count);
  EXPECT_EQ(static_cast<int>(Mix_Playing(-1)), count);
  ASSERT_TRUE(pumpUntil([&] { return ends == count; }));
  EXPECT_EQ(mixer.playingCount(), 0u);
}

TEST_F(SdlOutputTest, EndCallbackChainsTheNextSoundOnAFreedChannel) {
  auto sound = tone("step", 40);
  int steps = 0;
  std::function<void()> next = [&] {
    if (++steps < 4) mixer.play(sound)->onEnd(next);
  };
  mixer.play(sound)->onEnd(next);
  ASSERT_TRUE(pumpUntil([&] { return steps == 4; }));
  EXPECT_EQ(mixer.playingCount(), 0u);
}

TEST_F(SdlOutputTest, ChannelAndGlobalVolumeReachTheMixerChannel) {
  auto ch = mixer.play(tone("hum", 2000), 0, 1, 0.5);
  int channel = -1;
  for (int i = 0; i < Mix_AllocateChannels(-1); ++i)
    if (Mix_Playing(i)) channel = i;
  ASSERT_GE(channel, 0);
  EXPECT_EQ(Mix_Volume(channel, -1), MIX_MAX_VOLUME / 2);
  mixer.setGlobalVolume(0);
  EXPECT_EQ(Mix_Volume(channel, -1), 0);
  ch->setVolume(1);
  EXPECT_EQ(Mix_Volume(channel, -1), 0);
  mixer.setGlobalVolume(1);
  EXPECT_EQ(Mix_Volume(channel, -1), MIX_MAX_VOLUME);
  ch->stop();
}

TEST(SdlOutputFallback, NoDeviceMeansOneLogLineAndSilentTimekeeping) {
  Mixer& mixer = Mixer::instance();
  mixer.shutdown();
  const char* previous = std::getenv("SDL_AUDIODRIVER");
  std::string keep = previous ? previous : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  bool started;
  {
    engine::LogCapture log;
    started = mixer.start("sdl");
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("no sound device"));
  }
  if (previous)
    setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  EXPECT_FALSE(started);
  EXPECT_EQ(mixer.backendName(), "null");
  auto ch = mixer.play(audio_test::silentSound("s", 100));
  int ticks = 0;
  while (ch->playing() && ticks < 100) {
    mixer.update();
    ++ticks;
  }
  EXPECT_EQ(ticks, 6);
  mixer.shutdown();
}

}  // namespace
