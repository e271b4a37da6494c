// MP3 round trips through libmpg123: gapless length, levels, channels, and the tool's exit codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "sound_check.h"
#include "tools/soundgen/mp3.h"
#include "tools/soundgen/render.h"

namespace soundgen {
namespace {

// Correlation of the decoded signal with what went in; a delay or swapped channel drops it.
double similarity(const Buffer& in, const test::Decoded& out, int channel) {
  // Normalised correlation over the shorter of the two signals, so a plain change of level does
  // not matter: if out is half of in, xy is 0.5 xx and yy is 0.25 xx, which gives 0.5 / sqrt(0.25)
  // = 1. Each side is indexed with its own channel count because the samples are interleaved.
  double xy = 0, xx = 0, yy = 0;
  const std::size_t n = std::min(in.frames(), out.frames());
  for (std::size_t i = 0; i < n; ++i) {
    const double x = in.samples[i * in.channels + channel], y = out.samples[i * out.channels + channel];
    xy += x * y;
    xx += x * x;
    yy += y * y;
  }
  // A silent signal on either side would divide by zero; it counts as no similarity, so the test
  // fails instead of comparing with NaN.
  return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
}

TEST(Mp3, DecodesToTheSameLengthAndSound) {
  struct Case {
    const char* name;
    const char* yaml;
  } cases[] = {
      {"short mono effect", "length: 0.3\nlayers:\n  - osc: {wave: saw, freq: {from: 300, to: 900, time: 0.3}}\n"},
      {"stereo, panned apart", "channels: 2\nlength: 1.37\nlayers:\n  - {osc: {wave: sine, freq: 330}, pan: -1}\n"
       "  - {osc: {wave: triangle, freq: 550}, pan: 1}\n"},
      {"low rate and bitrate", "rate: 22050\nbitrate: 64\nlength: 0.77\nlayers:\n  - osc: {wave: square, freq: 220}\n"},
      {"shorter than one mp3 frame", "length: 0.01\nlayers:\n  - osc: {wave: sine, freq: 1000}\n"},
  };
  for (const auto& c : cases) {
    Recipe r = test::mustParse(c.yaml);
    Buffer in = render(r);
    auto bytes = encodeMp3(in, r.bitrate);
    ASSERT_TRUE(bytes.has_value()) << c.name;
    // Guards the read of the first three bytes below, hence an ASSERT that stops the test.
    ASSERT_GT(bytes->size(), 4u);
    EXPECT_NE(std::string(bytes->begin(), bytes->begin() + 3), "ID3") << c.name;  // no tag with dates or names
    test::Decoded out = test::decodeMp3(*bytes);
    EXPECT_EQ(out.rate, in.rate) << c.name;
    EXPECT_EQ(out.channels, in.channels) << c.name;
    // The info tag lets the decoder drop exactly the encoder's delay and padding.
    EXPECT_EQ(out.frames(), in.frames()) << c.name;
    // The 0.01 s clip has only 441 frames at the default 44100 Hz, so it is checked for format and
    // length but not for its waveform.
    if (in.frames() > 4096) {
      for (int ch = 0; ch < in.channels; ++ch) EXPECT_GT(similarity(in, out, ch), 0.95) << c.name << " channel " << ch;
      float peak = 0.0f;
      // Lossy coding can overshoot the input peak. The decoder delivers floats, so an overshoot
      // shows up here as a value of 1 or more.
      for (float s : out.samples) peak = std::max(peak, std::fabs(s));
      EXPECT_LT(peak, 1.0f) << c.name;
    }
  }
}

TEST(Mp3, LowestAllowedBitrateStillCarriesTheInfoTag) {
  // These are the nine sample rates of MPEG-1, MPEG-2 and MPEG-2.5 Layer III, and each is tried in
  // mono and stereo.
  for (int rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}) {
    for (int channels : {1, 2}) {
      Buffer b;
      b.rate = rate;
      b.channels = channels;
      // Dividing before multiplying keeps the sample count a whole number of frames: 11025 / 10 *
      // 2 is 2204 samples or 1102 frames, while 11025 * 2 / 10 would give 2205 and split a stereo
      // frame.
      b.samples.resize(static_cast<std::size_t>(rate / 10 * channels));
      for (std::size_t i = 0; i < b.samples.size(); ++i) b.samples[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
      const int kbps = mp3MinBitrate(rate, channels);
      auto bytes = encodeMp3(b, kbps);
      ASSERT_TRUE(bytes.has_value()) << rate << " Hz x" << channels << " at " << kbps;
      EXPECT_EQ(test::decodeMp3(*bytes).frames(), b.frames()) << rate << " Hz x" << channels << " at " << kbps;
    }
  }
}

TEST(Mp3, RefusesFormatsItCannotWrite) {
  engine::LogCapture log;
  Buffer b;
  b.rate = 44100;
  b.channels = 1;
  b.samples.assign(1000, 0.0f);
  EXPECT_FALSE(encodeMp3(b, 100).has_value());
  EXPECT_FALSE(encodeMp3(b, 48).has_value());  // frames too small for the gapless info tag
  b.rate = 45000;
  EXPECT_FALSE(encodeMp3(b, 128).has_value());
  // The valid rate is put back first, so that the channel count is the only reason left for the
  // refusal.
  b.rate = 44100;
  b.channels = 3;
  EXPECT_FALSE(encodeMp3(b, 128).has_value());
  EXPECT_TRUE(log.contains("mp3: unsupported format"));
}

class Tool : public ::testing::Test {
 protected:
  // Each test gets a directory named after itself and emptied first, so output left by an earlier
  // run cannot pass for new output.
  void SetUp() override {
    dir_ = std::filesystem::path(TOVU_BINARY_DIR) / "test_soundgen_tool" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  // Returns the tool's exit code, or -1 if the command did not exit normally, which no test
  // expects. Both output streams go to out.txt, which each run overwrites, so output() shows the
  // latest run only.
  int run(const std::string& args) {
    const std::string cmd = std::string(SOUNDGEN_EXE) + " " + args + " >" + (dir_ / "out.txt").string() + " 2>&1";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string output() {
    std::ifstream in(dir_ / "out.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};

TEST_F(Tool, WritesMp3AndWavAndReportsDuration) {
  const std::string recipe = write("ok.yaml", "length: 0.25\nlayers:\n  - osc: sine\n");
  const auto mp3 = dir_ / "ok.mp3", wav = dir_ / "ok.wav";
  EXPECT_EQ(run(recipe + " " + mp3.string() + " --wav " + wav.string() + " --info"), 0) << output();
  EXPECT_NE(output().find("duration 0.250 s"), std::string::npos) << output();
  EXPECT_GT(std::filesystem::file_size(mp3), 0u);
  // A 44 byte header plus 16-bit mono samples: 0.25 s at 44100 Hz is 11025 frames, so 22094 bytes
  // in all.
  EXPECT_EQ(std::filesystem::file_size(wav), 44u + 2u * 11025u);
}

TEST_F(Tool, BadRecipeFailsWithLineAndWritesNothing) {
  const std::string recipe = write("bad.yaml", "layers:\n  - osc: {wave: sinus}\n");
  const auto mp3 = dir_ / "bad.mp3";
  EXPECT_EQ(run(recipe + " " + mp3.string()), 1);
  EXPECT_NE(output().find("bad.yaml:2:"), std::string::npos) << output();
  EXPECT_FALSE(std::filesystem::exists(mp3));
  // Exit code 1 means a bad recipe and 2 a bad command line. The unknown option gives 2 even
  // though the recipe named with it is bad too.
  EXPECT_EQ(run(""), 2);
  EXPECT_EQ(run(recipe + " --bogus"), 2);
}

}  // namespace
}  // namespace soundgen
