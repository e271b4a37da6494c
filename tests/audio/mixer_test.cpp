// Mixer behaviour on the silent outputs, where time advances by exactly 1/60 s per update.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "audio_fixtures.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"

using audio_test::silentSound;
using engine::Mixer;
using engine::PlayRecord;
using Kind = engine::PlayRecord::Kind;

namespace {

// Mixer is one shared instance, so SetUp restores full volume and starts the recording output, and
// TearDown shuts it down to keep one test's state from reaching the next.
class MixerTest : public testing::Test {
 protected:
  void SetUp() override {
    mixer.setGlobalVolume(1);
    ASSERT_TRUE(mixer.start("record"));
  }
  void TearDown() override { mixer.shutdown(); }

  // Updates until `done` or `limit` ticks; returns the number of updates made.
  template <class Pred>
  int tickUntil(Pred done, int limit = 1000) {
    // done is asked before each update, so a condition already met returns 0. A predicate that is
    // always false runs exactly limit updates, which is how the tests below advance a fixed time.
    int n = 0;
    while (!done() && n < limit) {
      mixer.update();
      ++n;
    }
    return n;
  }

  // Copies the matching records in their original order, so the result stays valid after
  // clearRecords.
  std::vector<PlayRecord> recordsOf(Kind kind) const {
    std::vector<PlayRecord> out;
    for (const auto& r : mixer.records())
      if (r.kind == kind) out.push_back(r);
    return out;
  }

  Mixer& mixer = Mixer::instance();
};

struct RepeatCase {
  double lengthMs, startMs;
  int repeats;
  int endTick;  // the update that delivers the end
};

TEST_F(MixerTest, EndArrivesOnceAfterTheLastRepetition) {
  // One update is 1000/60 ms, so endTick is the time left to play times 60/1000: 50 ms from the
  // offset plus a whole 100 ms pass is 150 ms, or 9 updates.
  const RepeatCase cases[] = {
      {100, 0, 0, 6},     // 0 plays once
      {100, 0, 1, 6},
      {100, 0, 3, 18},    // three passes
      {100, 50, 2, 9},    // first pass from the offset, the second whole
      {100, 100, 1, 1},   // nothing left to play: ends on the next update
      {100, 0, -4, 6},    // nonsense counts play once
  };
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lengthMs << " ms from " << c.startMs << " x" << c.repeats);
    auto ch = mixer.play(silentSound("s", c.lengthMs), c.startMs, c.repeats);
    int ends = 0, endedAt = -1, tick = 0;
    ch->onEnd([&] {
      ++ends;
      endedAt = tick;
    });
    for (tick = 1; tick <= c.endTick + 30; ++tick) {
      mixer.update();
      if (tick < c.endTick) {
        EXPECT_TRUE(ch->playing()) << "tick " << tick;
      }
    }
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(endedAt, c.endTick);
    EXPECT_FALSE(ch->playing());
    EXPECT_EQ(mixer.playingCount(), 0u);
  }
}

TEST_F(MixerTest, RecordsWhatPlayedAndHowItEnded) {
  auto ch = mixer.play(silentSound("chime", 100), 20, 0, 0.25);
  tickUntil([&] { return !ch->playing(); });
  const auto& r = mixer.records();
  // The two entries are the start and the end; the 0 passed as the repeat count is recorded as the
  // one pass that is played.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].kind, Kind::Play);
  EXPECT_EQ(r[0].channel, ch->id());
  EXPECT_EQ(r[0].sound, "chime");
  EXPECT_DOUBLE_EQ(r[0].startMs, 20);
  EXPECT_EQ(r[0].repeats, 1);
  EXPECT_DOUBLE_EQ(r[0].volume, 0.25);
  EXPECT_EQ(r[1].kind, Kind::End);
  EXPECT_EQ(r[1].sound, "chime");
  mixer.clearRecords();
  EXPECT_TRUE(mixer.records().empty());
}

TEST_F(MixerTest, StoppedChannelsRaiseNoEndEvent) {
  int ends = 0;
  auto a = mixer.play(silentSound("a", 50));
  auto b = mixer.play(silentSound("b", 50));
  auto c = mixer.play(silentSound("c", 50));
  auto lost = mixer.play(nullptr);  // a failed play would end on the next update
  for (auto* ch : {&a, &b, &c, &lost}) (*ch)->onEnd([&] { ++ends; });

  a->stop();
  a->stop();  // twice is harmless
  EXPECT_FALSE(a->playing());
  mixer.stopAll();
  EXPECT_EQ(mixer.playingCount(), 0u);
  EXPECT_FALSE(b->playing());
  EXPECT_FALSE(c->playing());
  // 60 updates are 1 s, far beyond the 3 updates a 50 ms sound needs, so a late end event would
  // show.
  tickUntil([] { return false; }, 60);
  EXPECT_EQ(ends, 0);

  auto stops = recordsOf(Kind::Stop);
  // a counts once despite two stops, b and c come from stopAll, and the channel without a sound
  // leaves no Stop record.
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_EQ(stops[0].sound, "a");
  EXPECT_TRUE(recordsOf(Kind::End).empty());
}

TEST_F(MixerTest, StoppedCallbackIsReleasedSoASelfReferenceDoesNotLeak) {
  std::weak_ptr<engine::SoundChannel> watch;
  {
    auto ch = mixer.play(silentSound("loop", 100), 0, Mixer::kEndless);
    ch->onEnd([ch] {});  // holds its own channel
    watch = ch;
    // The callback owns the channel that owns the callback, so the reference count could not reach
    // zero unless stop drops the callback. The mixer has to let go of the channel too.
    ch->stop();
  }
  EXPECT_TRUE(watch.expired());
}

TEST_F(MixerTest, GlobalVolumeMultipliesEveryChannelAtOnce) {
  auto half = mixer.play(silentSound("half", 1000), 0, 1, 0.5);
  auto full = mixer.play(silentSound("full", 1000));
  mixer.clearRecords();

  // Records carry the product of channel and global volume, while volume() returns the channel's
  // own factor: 0.5 times 0 is recorded as 0, yet volume() still gives 0.5.
  mixer.setGlobalVolume(0);
  auto volumes = recordsOf(Kind::Volume);
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_DOUBLE_EQ(volumes[0].volume, 0);
  EXPECT_DOUBLE_EQ(volumes[1].volume, 0);
  EXPECT_DOUBLE_EQ(half->volume(), 0.5);  // the channel keeps its own setting

  // Changes and new plays while muted stay muted.
  mixer.clearRecords();
  half->setVolume(0.8);
  auto late = mixer.play(silentSound("late", 1000), 0, 1, 0.7);
  ASSERT_EQ(mixer.records().size(), 2u);
  EXPECT_DOUBLE_EQ(mixer.records()[0].volume, 0);
  EXPECT_DOUBLE_EQ(mixer.records()[1].volume, 0);

  mixer.clearRecords();
  mixer.setGlobalVolume(1);
  volumes = recordsOf(Kind::Volume);
  // late counts as well, and each channel returns to its last own setting, including the 0.8 set
  // while muted.
  ASSERT_EQ(volumes.size(), 3u);
  EXPECT_DOUBLE_EQ(volumes[0].volume, 0.8);
  EXPECT_DOUBLE_EQ(volumes[1].volume, 1);
  EXPECT_DOUBLE_EQ(volumes[2].volume, 0.7);
  EXPECT_DOUBLE_EQ(mixer.globalVolume(), 1);
}

TEST_F(MixerTest, VolumesOutsideTheRangeAreClampedWithALogLine) {
  // NaN fails each ordered comparison, so a clamp built on < and > alone would let it through;
  // here it has to become 0.
  const struct {
    double in, out;
  } cases[] = {{-1, 0}, {2, 1}, {std::nan(""), 0}};
  auto ch = mixer.play(silentSound("s", 1000));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    engine::LogCapture log;
    ch->setVolume(c.in);
    EXPECT_DOUBLE_EQ(ch->volume(), c.out);
    EXPECT_TRUE(log.contains("outside 0..1"));
    mixer.setGlobalVolume(c.in);
    EXPECT_DOUBLE_EQ(mixer.globalVolume(), c.out);
    mixer.setGlobalVolume(1);
  }
}

TEST_F(MixerTest, EndCallbackMayPlayAndStopOtherSounds) {
  auto b = std::shared_ptr<engine::SoundChannel>();
  int bEnds = 0, cEnds = 0;
  // a and c end on the same update; a's callback runs first and stops c.
  auto a = mixer.play(silentSound("a", 100));
  auto c = mixer.play(silentSound("c", 100));
  c->onEnd([&] { ++cEnds; });
  a->onEnd([&] {
    // c is already due on this update, so stopping it here has to cancel an end that was about to
    // be delivered.
    c->stop();
    b = mixer.play(silentSound("b", 50));
    b->onEnd([&] { ++bEnds; });
  });
  tickUntil([&] { return !a->playing(); });
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->playing());
  EXPECT_EQ(cEnds, 0);
  // b starts counting from the next update: 50 ms is 3 ticks.
  EXPECT_EQ(tickUntil([&] { return !b->playing(); }), 3);
  EXPECT_EQ(bEnds, 1);
}

TEST_F(MixerTest, EndCallbackMayStopEverythingOrReplayItself) {
  int ends = 0;
  auto loop = mixer.play(silentSound("loop", 50));
  auto other = mixer.play(silentSound("other", 50));
  other->onEnd([&] { ++ends; });
  loop->onEnd([&] {
    mixer.stopAll();
    // The assignment can drop the last outside reference to the running callback's channel, so the
    // mixer has to keep the callback alive until it returns.
    loop = mixer.play(silentSound("again", 50));  // replaces the channel the callback belongs to
  });
  // Both 50 ms sounds are due on the third update; the replay begins during it and so has its full
  // length left.
  tickUntil([] { return false; }, 3);
  EXPECT_EQ(ends, 0);
  EXPECT_TRUE(loop->playing());
  EXPECT_EQ(loop->sound()->name(), "again");
}

TEST_F(MixerTest, PositionFollowsTicksAndWrapsForRepetitions) {
  auto ch = mixer.play(silentSound("long", 1000), 250);
  EXPECT_DOUBLE_EQ(ch->positionMs(), 250);
  tickUntil([] { return false; }, 6);
  EXPECT_NEAR(ch->positionMs(), 350, 1e-6);
  ch->stop();
  tickUntil([] { return false; }, 6);
  EXPECT_NEAR(ch->positionMs(), 350, 1e-6);  // frozen where it stopped

  auto rep = mixer.play(silentSound("short", 100), 0, 3);
  tickUntil([] { return false; }, 9);  // 150 ms: half way through the second pass
  EXPECT_NEAR(rep->positionMs(), 50, 1e-6);
  tickUntil([&] { return !rep->playing(); });
  // After the last pass the position is the sound's full length, not 0 as plain wrapping at 300 ms
  // would give.
  EXPECT_DOUBLE_EQ(rep->positionMs(), 100);
}

TEST_F(MixerTest, BadPlayArgumentsAreLoggedAndMadeSafe) {
  {
    engine::LogCapture log;
    int ends = 0;
    auto ch = mixer.play(nullptr);
    ASSERT_TRUE(ch);
    // The callback is attached after play returns, so the end of a failed play has to wait for an
    // update; firing inside play would lose it.
    ch->onEnd([&] { ++ends; });
    EXPECT_TRUE(log.contains("without a sound"));
    mixer.update();
    EXPECT_EQ(ends, 1);  // game flow waiting for it goes on
  }
  const struct {
    // used is the start after correction: negative and NaN become 0, and 5000 becomes the sound's
    // length of 100.
    double startMs, used;
  } starts[] = {{-30, 0}, {5000, 100}, {std::nan(""), 0}};
  for (const auto& s : starts) {
    SCOPED_TRACE(s.startMs);
    engine::LogCapture log;
    mixer.clearRecords();
    auto ch = mixer.play(silentSound("s", 100), s.startMs);
    EXPECT_TRUE(log.contains("outside 's'"));
    ASSERT_FALSE(mixer.records().empty());
    EXPECT_DOUBLE_EQ(mixer.records()[0].startMs, s.used);
    EXPECT_DOUBLE_EQ(ch->startMs(), s.used);
  }
}

TEST_F(MixerTest, UnknownOutputAndPlayBeforeStartStaySilentButKeepTime) {
  mixer.shutdown();
  {
    engine::LogCapture log;
    mixer.play(silentSound("early", 10));
    mixer.play(silentSound("early", 10));
    // Two early plays give one log line between them.
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("before Mixer::start"));
  }
  engine::LogCapture log;
  // start reports failure but still leaves the silent null output running, so the 100 ms sound
  // below ends after 6 updates.
  EXPECT_FALSE(mixer.start("speakers"));
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(mixer.backendName(), "null");
  EXPECT_EQ(mixer.playingCount(), 0u);  // restarting dropped the early plays
  auto ch = mixer.play(silentSound("s", 100));
  EXPECT_EQ(tickUntil([&] { return !ch->playing(); }), 6);
}

}  // namespace
