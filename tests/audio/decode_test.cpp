/*
 * Feeds WAV, MP3 and Ogg bytes held in memory to decodeSound and checks the Sound that comes back
 * by its length, its peak level and its raw samples. WAV input is synthesised by makeWav, while
 * the compressed formats come from fixture files. Input that cannot be decoded has to give a null
 * result, a reason string and one log line naming the sound, whereas an MP3 cut halfway yields a
 * shorter sound.
 */
#include <gtest/gtest.h>

#include <thread>

#include "audio_fixtures.h"
#include "engine/audio/decode.h"
#include "engine/core/log.h"

using audio_test::makeWav;
using audio_test::peak;
using audio_test::readFixture;
using engine::decodeSound;
using engine::Sound;

struct WavCase {
  int rate, channels, bits;
  double ms;
};

TEST(Decode, WavOfAnyLayoutBecomesStereo44kWithItsLength) {
  // The rates lie below, at and above 44.1 kHz. 250 ms at 22050 Hz is 5512.5 frames, which makeWav
  // rounds to 5513, so lengths are compared with a tolerance.
  const WavCase cases[] = {{44100, 2, 16, 100}, {22050, 1, 16, 250}, {8000, 1, 8, 500}, {48000, 2, 16, 300}};
  for (const WavCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << c.bits << " bit");
    auto wav = makeWav(c.rate, c.channels, c.bits, c.ms);
    // Starts non-empty so the check below shows that a successful decode clears the string.
    std::string why = "stale";
    auto sound = decodeSound(wav.data(), wav.size(), "tone.wav", &why);
    ASSERT_TRUE(sound);
    EXPECT_TRUE(why.empty());
    EXPECT_EQ(sound->name(), "tone.wav");
    EXPECT_NEAR(sound->lengthMs(), c.ms, 2.0);
    EXPECT_GT(peak(*sound), 8000);  // the tone survived conversion
    if (c.channels == 1) {
      // Mono is spread to both sides, not left-only.
      const auto& s = sound->samples();
      // Rounding down to an even index puts mid on a left sample, so i and i + 1 belong to one
      // stereo frame. The 250 ms case has about 22050 samples, so 200 from the middle fit.
      size_t mid = s.size() / 2 & ~size_t{1};
      int worst = 0;
      for (size_t i = mid; i < mid + 200; i += 2) worst = std::max(worst, std::abs(s[i] - s[i + 1]));
      EXPECT_LE(worst, 1);
    }
  }
}

TEST(Decode, Mp3FixtureDecodesToItsHalfSecondTone) {
  auto mp3 = readFixture("tone.mp3");
  ASSERT_FALSE(mp3.empty());
  std::string why;
  auto sound = decodeSound(mp3.data(), mp3.size(), "tone.mp3", &why);
  ASSERT_TRUE(sound) << why;
  // The encoder's delay and padding are trimmed, so the length is the tone's own.
  EXPECT_NEAR(sound->lengthMs(), 500.0, 2.0);
  EXPECT_GT(peak(*sound), 8000);
}

TEST(Decode, OggFixtureDecodesAndIsResampled) {
  auto ogg = readFixture("tone.ogg");  // 22.05 kHz stereo
  ASSERT_FALSE(ogg.empty());
  std::string why;
  auto sound = decodeSound(ogg.data(), ogg.size(), "tone.ogg", &why);
  ASSERT_TRUE(sound) << why;
  EXPECT_NEAR(sound->lengthMs(), 500.0, 3.0);
  EXPECT_GT(peak(*sound), 8000);
}

TEST(Decode, BrokenDataIsRefusedWithReasonAndLogLine) {
  auto mp3 = readFixture("tone.mp3");
  auto ogg = readFixture("tone.ogg");
  auto wav = makeWav(22050, 1, 16, 100);
  auto bytes = [](std::string s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  struct Case {
    const char* label;
    std::vector<uint8_t> data;
  };
  // The explicit lengths 22 and 10 keep the zero bytes inside the literals, where a plain C string
  // would stop at the first one. The WAV cut at 44 keeps a data header claiming 4410 bytes, 2205
  // frames of two bytes, with none following.
  std::vector<Case> cases = {
      {"empty", {}},
      {"text", bytes("this is not a sound file at all")},
      {"wav header only", std::vector<uint8_t>(wav.begin(), wav.begin() + 20)},
      {"wav with a bad format chunk", bytes(std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x09\0", 22) +
                                            std::string(40, '\x7f'))},
      {"wav with no samples", std::vector<uint8_t>(wav.begin(), wav.begin() + 44)},
      {"id3 tag then zeros", bytes(std::string("ID3\x03\0\0\0\0\0\x10", 10) + std::string(400, '\0'))},
      {"frame sync then zeros", bytes(std::string("\xFF\xFB", 2) + std::string(400, '\0'))},
      {"mp3 cut inside its first frame", std::vector<uint8_t>(mp3.begin(), mp3.begin() + 60)},
      {"ogg magic then garbage", bytes("OggS" + std::string(300, 'x'))},
      {"ogg cut inside its headers", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    engine::LogCapture log;
    std::string why;
    auto sound = decodeSound(c.data.empty() ? nullptr : c.data.data(), c.data.size(), "broken.snd", &why);
    EXPECT_FALSE(sound);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("broken.snd"));
  }
}

TEST(Decode, DamagedTailKeepsTheDecodedStart) {
  auto mp3 = readFixture("tone.mp3");
  ASSERT_GT(mp3.size(), 1000u);
  // Half the bytes should hold roughly 250 of the 500 ms; the bounds below are deliberately wide.
  std::vector<uint8_t> half(mp3.begin(), mp3.begin() + static_cast<long>(mp3.size() / 2));
  auto sound = decodeSound(half.data(), half.size(), "half.mp3");
  ASSERT_TRUE(sound);
  EXPECT_GT(sound->lengthMs(), 100.0);
  EXPECT_LT(sound->lengthMs(), 400.0);
}

TEST(Decode, WorkerThreadsDecodeTheSameSamplesAsTheMainThread) {
  auto mp3 = readFixture("tone.mp3");
  auto ogg = readFixture("tone.ogg");
  auto refMp3 = decodeSound(mp3.data(), mp3.size(), "tone.mp3");
  auto refOgg = decodeSound(ogg.data(), ogg.size(), "tone.ogg");
  ASSERT_TRUE(refMp3 && refOgg);
  // Sized before the threads start, so each worker writes its own element and the vector never
  // reallocates under them.
  std::vector<std::shared_ptr<Sound>> results(8);
  std::vector<std::thread> workers;
  for (size_t i = 0; i < results.size(); ++i) {
    const auto& src = i % 2 ? ogg : mp3;
    workers.emplace_back([&results, &src, i] { results[i] = decodeSound(src.data(), src.size(), "worker"); });
  }
  // Joining comes before the assertions: a failed ASSERT returns at once, and destroying a
  // joinable std::thread ends the program.
  for (auto& w : workers) w.join();
  for (size_t i = 0; i < results.size(); ++i) {
    ASSERT_TRUE(results[i]);
    EXPECT_EQ(results[i]->samples(), (i % 2 ? refOgg : refMp3)->samples());
  }
}
