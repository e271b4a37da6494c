// Numbered effects from the sound table, and the hint texts.
#include <algorithm>

#include "level_fixture.h"

using namespace engine;

namespace {

using Sounds = LevelFixture;

// Walks back from the newest record and skips those of other kinds; null when nothing was played.
// The pointer leads into the mixer's records, so read it before starting another effect.
const PlayRecord* lastPlay() {
  const auto& r = Mixer::instance().records();
  for (auto it = r.rbegin(); it != r.rend(); ++it)
    if (it->kind == PlayRecord::Kind::Play) return &*it;
  return nullptr;
}

// An unknown row returns -1 and uses up no id, so the call after it gets 3. A known row whose
// sound is missing does use one: row 7 takes 4 and the next call 5.
TEST_F(Sounds, IdsStartAtTwoAndCallsThatPlayNothingTakeNone) {
  auto level = startLevel();
  LogCapture cap;
  EXPECT_EQ(level->playEffect(1), 2);
  EXPECT_EQ(level->playEffect(99), -1);
  EXPECT_TRUE(cap.contains("警告：sound.xml未配置id为99的音效"));
  EXPECT_EQ(level->playEffect(1), 3);
  // Row 7 names a sound that was never shipped: an id, but no channel. The later row "07" of
  // the same number is never used.
  int before = plays("ding");
  EXPECT_EQ(level->playEffect(7), 4);
  EXPECT_FALSE(level->getSoundChannel(4));
  EXPECT_EQ(plays("ding"), before);
  EXPECT_EQ(level->playEffect(1), 5);

  // Off the stage even a valid row plays nothing and returns -1.
  level->removeFromParent();
  EXPECT_EQ(level->playEffect(1), -1);
}

TEST_F(Sounds, RowsChooseTheRecordingStartRepeatsAndVolume) {
  auto level = startLevel();
  struct Case {
    int row;
    std::string sound;
    double startMs;
    int repeats;
  };
  const Case cases[] = {
      {2, "common_sound_6", 0, 1},
      {3, "common_sound_6", 0, 1},  // "common/7" and "common/07" are one shared sound
      {6, "common_sound_0", 250, 2},
      {1, "ding", 0, 1},
  };
  for (const auto& c : cases) {
    int id = level->playEffect(c.row);
    // Ids start at 2, so this also catches the -1 of a failed call before lastPlay could return an
    // older record.
    ASSERT_GT(id, 1) << c.row;
    const PlayRecord* p = lastPlay();
    ASSERT_TRUE(p) << c.row;
    EXPECT_NE(p->sound.find(c.sound), std::string::npos) << c.row << " played " << p->sound;
    EXPECT_EQ(p->startMs, c.startMs) << c.row;
    EXPECT_EQ(p->repeats, c.repeats) << c.row;
  }

  // Row 3 has volume 0.5: used instead of the setting, but silent when the setting is 0.
  for (double setting : {1.0, 0.0}) {
    // The setting must be in place before the effect starts, as the starting volume is chosen from
    // it: 0.5 from the row at setting 1, and 0 at setting 0.
    Game::setEffectVolume(setting);
    auto ch = level->getSoundChannel(level->playEffect(3));
    ASSERT_TRUE(ch);
    EXPECT_DOUBLE_EQ(ch->volume(), setting == 0 ? 0 : 0.5);
    // The new setting replaces the row's volume and does not scale it: the channel reads 0.8, not
    // 0.5 * 0.8 = 0.4.
    Game::setEffectVolume(0.8);  // a later change of the setting reaches the channel
    EXPECT_DOUBLE_EQ(ch->volume(), 0.8);
  }
}

TEST_F(Sounds, CompletionRunsOnceAndFreesTheIdButAStoppedEffectNeverCompletes) {
  auto level = startLevel();
  int ended = 0, endlessEnded = 0;
  // The callbacks write to locals of this test, so the counters are declared before the effects
  // that use them.
  int once = level->playEffect(1, [&] { ++ended; });
  int endless = level->playEffect(4, [&] { ++endlessEnded; });  // loop 99999
  auto endlessCh = level->getSoundChannel(endless);
  ASSERT_TRUE(endlessCh);
  // Long enough for the single run of row 1 to end, while the endless effect is still playing.
  seconds(1.5);
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(level->getSoundChannel(once));
  EXPECT_TRUE(endlessCh->playing());
  EXPECT_EQ(level->getSoundChannel(endless), endlessCh);

  // Removing by id stops the channel, frees the id and takes the channel out of the game's shared
  // list, without running the completion callback.
  level->removeSoundFormID(endless);
  level->removeSoundFormID(12345);  // unknown: ignored
  EXPECT_FALSE(endlessCh->playing());
  EXPECT_FALSE(level->getSoundChannel(endless));
  EXPECT_EQ(std::count(Game::_soundChannel.begin(), Game::_soundChannel.end(), endlessCh), 0);
  seconds(1);
  EXPECT_EQ(endlessEnded, 0);
}

TEST_F(Sounds, DelayedEffectStartsLaterUnlessRemovedOrCutByTheOutcome) {
  auto level = startLevel();
  int before = plays("boing");
  // The id is handed out at once, though there is no channel until the delay has passed. That is
  // what lets a waiting effect be removed by its id.
  int later = level->playEffect(5);  // delay 0.5 s
  int removed = level->playEffect(5);
  EXPECT_FALSE(level->getSoundChannel(later));
  level->removeSoundFormID(removed);
  // 0.4 s is still short of the 0.5 s delay, and the further 0.2 s passes it. Two effects were
  // asked for, but the count rises by one because the other was removed.
  seconds(0.4);
  EXPECT_EQ(plays("boing"), before);
  seconds(0.2);
  EXPECT_EQ(plays("boing"), before + 1);
  EXPECT_TRUE(level->getSoundChannel(later));
  EXPECT_FALSE(level->getSoundChannel(removed));

  int cut = level->playEffect(5);
  EXPECT_GT(cut, 0);
  level->gameOver("哎呀");
  tick();  // the overlay comes up and the level's delayed calls go
  ASSERT_TRUE(outcome());
  // Twice the delay, so an effect that had survived the outcome would have been heard by now.
  seconds(1);
  EXPECT_EQ(plays("boing"), before + 1);
  EXPECT_FALSE(level->getSoundChannel(cut));
}

// The order of the cases matters: the level keeps its id from one case to the next, so the unset
// case has to come first. The last case also shows that the "right" mark of tips3 does not stick
// to an unknown id.
TEST_F(Sounds, HintTextsByCurrentId) {
  auto level = startLevel();
  struct Case {
    std::optional<std::string> id;
    std::string text;
    bool right;
  };
  const Case cases[] = {
      {std::nullopt, "这是个无效的提示ID[null]，我没办法给你提示。", false},
      {"tips2", "把石头拖到目标上", false},
      {"tips3", "摇一摇", true},
      {"tips9", "这是个无效的提示ID[tips9]，我没办法给你提示。", false},
  };
  for (const auto& c : cases) {
    if (c.id) level->setTips(*c.id);
    EXPECT_EQ(level->tipsString(), c.text) << c.id.value_or("unset");
    EXPECT_EQ(level->tipsIsRight(), c.right) << c.id.value_or("unset");
  }
}

// "common/N" names the sound with number N - 1, so 41 gives common_sound_40, and leading zeros do
// not count. 0 would give -1 and is invalid, as is a part that is no number. A reference without
// "common/" passes through unchanged.
TEST_F(Sounds, SharedSoundReferences) {
  struct Case {
    std::string ref;
    std::string name;
  };
  const Case cases[] = {{"common/7", "common_sound_6"},   {"common/07", "common_sound_6"},
                        {"common/41", "common_sound_40"}, {"common/1", "common_sound_0"},
                        {"chudi", "chudi"},               {"common/0", "common_sound_invalid"},
                        {"common/x", "common_sound_invalid"}};
  for (const auto& c : cases) EXPECT_EQ(LevelRef::soundAssetName(c.ref), c.name) << c.ref;
}

}  // namespace
