/*
 * Checks what the hub keeps in its store, such as gold, hint credits, volumes and won levels, and
 * also the catalogue, the sound channels, the log format and the state that belongs to one launch.
 * The store tests save a value through Game and read it back through the typed readers or a game
 * method. The catalogue tests write level.xml, load it and hand it to initLevelConfig, in that
 * order, before a lookup can find a level. The music test counts plays in the mixer's records.
 */
#include <cmath>

#include "game_fixture.h"
#include "engine/core/log.h"
#include "game/LevelRef.h"
#include "game/utils/GameRandom.h"
#include "game/view/GameOverLayer.h"
#include "log.h"

using namespace engine;

namespace {

using SavedState = GameFixture;

TEST_F(SavedState, FreshStoreDefaults) {
  EXPECT_EQ(Game::readInt("gold"), 0);
  EXPECT_EQ(Game::getTips(), 3);
  EXPECT_EQ(Game::getEffectVolume(), 1);
  EXPECT_EQ(Game::getBGVolume(), 1);
  // An absent number reads as NaN while an absent integer reads as 0, so code that adds to
  // gameTime must deal with NaN first: any sum with it stays NaN.
  EXPECT_TRUE(std::isnan(Game::readNumber("gameTime")));
  EXPECT_FALSE(Game::readBoolean("fristOpen"));
}

TEST_F(SavedState, GoldIsSpentOnlyWhenThereIsEnough) {
  Game::save("gold", int32_t{100});
  // 101 against a balance of 100 is refused and takes nothing, while a price equal to the balance
  // is accepted.
  EXPECT_FALSE(Game::consumeGold(101));
  EXPECT_EQ(Game::readInt("gold"), 100);
  EXPECT_TRUE(Game::consumeGold(100));
  EXPECT_EQ(Game::readInt("gold"), 0);
  // The subtraction must leave the stored value an integer, not turn it into a real.
  EXPECT_TRUE(Game::read("gold").isInt());
}

TEST_F(SavedState, HintCreditsNeverGoBelowZero) {
  // From the default of 3, taking 10 stops at 0 instead of -7, so the 4 added next give 4 and not
  // -3.
  Game::addTips(-10);
  EXPECT_EQ(Game::getTips(), 0);
  Game::addTips(4);
  EXPECT_EQ(Game::getTips(), 4);
}

TEST_F(SavedState, ReadConversions) {
  struct Case {
    Value v;
    int32_t asInt;
    bool asBool;
  } cases[] = {{Value(true), 1, true},          {Value(false), 0, false},    {Value(3.9), 3, true},
               {Value(int32_t{-2}), -2, true},   {Value(std::string("")), 0, false},
               {Value(std::string("12")), 12, true}, {Value(0.0), 0, false}};
  // Each value goes through both readers: 3.9 is cut to 3 instead of rounded to 4, -2 is true
  // because it isn't zero, and the text "12" is parsed to 12.
  for (const auto& c : cases) {
    Game::save("k", c.v);
    EXPECT_EQ(Game::readInt("k"), c.asInt);
    EXPECT_EQ(Game::readBoolean("k"), c.asBool);
  }
  EXPECT_EQ(Game::readInt("absent"), 0);
}

TEST_F(SavedState, CatalogueLookups) {
  writeAsset("level.xml",
             "<levels><level class=\"GameSceneWhiteTiger\" name=\"白虎洞\" winTitle=\"\"/>"
             "<!-- note --><level class=\"GameSceneRedLine\" winTitle=\"红线\"/></levels>");
  EXPECT_EQ(Game::getLevelIndex("GameSceneWhiteTiger"), -1);  // before the catalogue
  loadOthers({"level.xml"});
  Game::initLevelConfig(assets->others().getXml("level"));
  EXPECT_EQ(Game::getLevelCount(), 2);
  // The XML comment between the two levels takes no position; if it did, this index would be 2 and
  // the count 3.
  EXPECT_EQ(Game::getLevelIndex("GameSceneRedLine"), 1);
  EXPECT_EQ(Game::getLevelIndex("gamescenewhitetiger"), -1);
  // The two levels hold positions 0 and 1, so 2 and -1 lie just outside and give nullopt, not the
  // nearest level.
  EXPECT_EQ(Game::getLevelNameFormIndex(2), std::nullopt);
  EXPECT_EQ(Game::getLevelNameFormIndex(-1), std::nullopt);
  EXPECT_EQ(Game::getLevelData("GameSceneWhiteTiger", "winTitle"), std::string(""));
  // A known level without the attribute still gives a string, while an unknown level gives
  // nullopt, so a caller can tell the two apart.
  EXPECT_EQ(Game::getLevelData("GameSceneWhiteTiger", "help"), std::string(""));
  EXPECT_EQ(Game::getLevelData("Nope", "name"), std::nullopt);
  EXPECT_EQ(Game::getLevelName("GameSceneWhiteTiger"), std::string("白虎洞"));
}

TEST_F(SavedState, MusicRestartsOnlyForANewNameOrAfterTheNameWasCleared) {
  writeAsset("BGSound/Game.mp3", wav(400));
  writeAsset("BGSound/GameSceneFixSky.mp3", wav(400));
  loadOthers({"BGSound/Game.mp3", "BGSound/GameSceneFixSky.mp3"});
  // Counts over the mixer's whole record list, so the checks compare running totals; the
  // comparison adds 1 for a Play record and 0 for another kind.
  auto plays = [] {
    int n = 0;
    for (auto& r : Mixer::instance().records()) n += r.kind == PlayRecord::Kind::Play;
    return n;
  };
  Game::playBGSound(std::string("Game"));
  Game::playBGSound(std::string("Game"));
  EXPECT_EQ(plays(), 1);
  EXPECT_EQ(Game::_bgChannel->repeats(), 99999);
  Game::_currentBGSoundName.clear();  // what a level restart does
  Game::playBGSound(std::string("Game"));
  EXPECT_EQ(plays(), 2);
  // Passing no name stops the music and forgets the name as well, so the same piece could be
  // started again later.
  Game::playBGSound(std::nullopt);
  EXPECT_FALSE(Game::_bgChannel);
  EXPECT_EQ(Game::_currentBGSoundName, "");
}

TEST_F(SavedState, EffectVolumeReachesRegisteredChannelsOnly) {
  writeAsset("a.wav", wav(2000));
  loadOthers({"a.wav"});
  auto s = assets->others().getSound("a");
  ASSERT_TRUE(s);
  auto registered = Mixer::instance().play(s, 0, 0, 0.3);
  auto loose = Mixer::instance().play(s, 0, 0, 0.3);
  // Registration is what ties a channel to setEffectVolume; the other channel starts the same way
  // and keeps its 0.3.
  Game::monitoringSoundChannel(registered);
  Game::setEffectVolume(0);
  EXPECT_EQ(registered->volume(), 0);
  EXPECT_NEAR(loose->volume(), 0.3, 1e-9);
  EXPECT_EQ(Game::getEffectVolume(), 0);
  // From here the channel is left alone: raising the effect volume to 1 doesn't lift it from the 0
  // it had been given.
  Game::cannelMonitorSoundChannel(registered);
  Game::setEffectVolume(1);
  EXPECT_EQ(registered->volume(), 0);
}

TEST(Log, JoinsValuesEachFollowedByABlank) {
  LogCapture cap;
  log("启动", GameFixture::wav(1).size() > 0, 3, 2.5, nullptr, std::optional<std::string>());
  ASSERT_EQ(cap.lines().size(), 1u);
  // Booleans print as words, nullptr and an empty optional both print as null, and the blank after
  // the last value stays.
  EXPECT_EQ(cap.lines()[0], "启动 true 3 2.5 null null ");
}

}  // namespace

namespace {

TEST(Launch, ClassWideCountersStartAfreshWithTheNextLaunch) {
  GameOverLayer::backToSelectTimes.step(std::string("2"));
  LevelRef::pauseTimes = 3;
  // Static members live as long as the process, so without this reset a second launch in it would
  // go on from the old counts.
  Game::shutdown();
  EXPECT_EQ(GameOverLayer::backToSelectTimes.counter(), 0);
  EXPECT_EQ(LevelRef::pauseTimes, 0);
}

TEST(Launch, OneSeedGivesTheSameRandomChoices) {
  auto draw = [] {
    std::vector<int> picks;
    // Joins two draws in one number: 0 to 3 from below(4), plus 10 when chance(0.5) hits, so 2 and
    // 12 differ just in the second draw.
    for (int i = 0; i < 16; ++i) picks.push_back(GameRandom::below(4) + (GameRandom::chance(0.5) ? 10 : 0));
    return picks;
  };
  GameRandom::seed(7);
  const auto first = draw();
  GameRandom::seed(7);
  EXPECT_EQ(draw(), first);
  GameRandom::seed(8);
  EXPECT_NE(draw(), first);
}

}  // namespace

namespace {

// Won levels: the win path records "passedLevels" by catalogue position, a loss does not, a
// second win changes nothing, and a save without the key or with a value of another type
// reads as nothing won.
TEST_F(SavedState, WinsAreRecordedInPassedLevels) {
  writeAsset("level.xml",
             "<levels><level class=\"GameSceneWhiteTiger\" name=\"白虎洞\"/><level class=\"GameSceneRedLine\" name=\"红线\"/>"
             "<level class=\"GameSceneBirth\" name=\"出生\"/></levels>");
  loadOthers({"level.xml"});
  Game::initLevelConfig(assets->others().getXml("level"));
  EXPECT_FALSE(Game::levelPassed(0));
  EXPECT_TRUE(Game::read("passedLevels").isNone());

  LevelRef lost("GameSceneWhiteTiger");
  lost.gameOver("输了");
  EXPECT_TRUE(Game::read("passedLevels").isNone());
  LevelRef won("GameSceneRedLine");
  won.gameWin("赢了");
  won.gameWin("又赢了");
  // Winning position 1 fills the array up to that position and no further; position 2 lies past
  // its end and reads as not won.
  EXPECT_EQ(Game::read("passedLevels"), Value(std::vector<double>{0, 1}));
  EXPECT_FALSE(Game::levelPassed(0));
  EXPECT_TRUE(Game::levelPassed(1));
  EXPECT_FALSE(Game::levelPassed(2));
  EXPECT_FALSE(Game::levelPassed(-1));

  for (const Value& bad : {Value("1,1,1"), Value(int32_t{7}), Value(true)}) {
    Game::save("passedLevels", bad);
    EXPECT_FALSE(Game::levelPassed(1)) << typeName(bad.type());
  }
  LevelRef again("GameSceneBirth");
  again.gameWin("赢了");
  // The wrongly typed value left by the loop is replaced by a new array, filled with zeros up to
  // position 2; the earlier win at position 1 doesn't come back.
  EXPECT_EQ(Game::read("passedLevels"), Value(std::vector<double>{0, 0, 1}));
}

}  // namespace
