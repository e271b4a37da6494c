// The pause and settings overlays: the frozen clock, leaving, the sound switch, adverts on the
// way home, and overlays whose art is missing.
#include "game/GameAbout.h"
#include "game/GameStart.h"
#include "game/view/GamePauseLayer.h"
#include "game/view/GameSettingLayer.h"
#include "hud_fixture.h"

using namespace engine;
using namespace hud;

namespace {

// Drives the overlays through a whole running app: a test starts a level or screen, opens an
// overlay, taps buttons by name, lets simulated time pass with seconds(), and then reads the
// outcome. Three things are watched separately: the juggler's time scale, the level's pause flag
// and the mixer's volume, because they change at different moments of a slide. pause() needs a
// level on screen, since it taps the HUD's own button. It gives null when no pause overlay came
// up, so callers assert on its result.
struct Overlays : HudFixture {
  double scale() { return app->juggler().timeScale(); }
  // A name that is not found counts as not shown, just like a hidden object.
  bool shown(const std::string& name) {
    DisplayObject* d = named(name);
    return d && d->visible();
  }
  // Opens the pause overlay from the HUD and waits until it has slid in.
  GamePauseLayer* pause() {
    tap("pause");
    seconds(0.6);
    return top<GamePauseLayer>();
  }
};

TEST_F(Overlays, PauseFreezesTheClockAtTheEndOfItsSlideAndBackRunsItAgain) {
  TestLevel* l = play();
  ASSERT_TRUE(l);
  tap("pause");
  auto* layer = top<GamePauseLayer>();
  ASSERT_TRUE(layer);
  // The flag and the mute take effect with the tap, but the time scale must stay at 1 for now: the
  // panel slides on the same juggler, so stopping it here would freeze the slide halfway.
  EXPECT_TRUE(l->isPause());
  EXPECT_EQ(Mixer::instance().globalVolume(), 0);
  seconds(0.3);
  EXPECT_EQ(scale(), 1);  // still sliding in: the level runs on
  EXPECT_TRUE(app->juggler().hasTweensOf(layer->panel()));
  seconds(0.3);
  EXPECT_EQ(scale(), 0);
  EXPECT_FLOAT_EQ(layer->panel()->y(), 0);
  EXPECT_NEAR(layer->dim()->alpha(), 0.3, 1e-6);
  // Taken once the clock stands still, so a whole second must add nothing to either counter.
  const int calls = l->calls, frames = l->frames;
  seconds(1);
  EXPECT_EQ(l->calls, calls);
  EXPECT_EQ(l->frames, frames);

  tap("back");
  // The clock has to run again from the tap on, or the panel could not slide out. The level's own
  // flag waits until the overlay is gone.
  EXPECT_EQ(scale(), 1);
  EXPECT_TRUE(top<GamePauseLayer>());  // sliding out
  EXPECT_TRUE(l->isPause());
  seconds(0.6);
  EXPECT_FALSE(top<GamePauseLayer>());
  EXPECT_FALSE(l->isPause());
  EXPECT_EQ(Mixer::instance().globalVolume(), 1);
  seconds(0.5);
  EXPECT_GT(l->calls, calls);
  EXPECT_GT(l->frames, frames);
}

TEST_F(Overlays, BackDuringTheSlideInLeavesWithTheClockRunning) {
  TestLevel* l = play();
  ASSERT_TRUE(l);
  tap("pause");
  // At 0.2 s the slide in is unfinished, so the freeze due at its end is still pending. The full
  // second after "back" is long enough for a late freeze to show up as a scale of 0.
  seconds(0.2);
  tap("back");
  seconds(1);
  EXPECT_FALSE(top<GamePauseLayer>());
  EXPECT_EQ(scale(), 1);
  EXPECT_FALSE(l->isPause());
}

TEST_F(Overlays, RestartAndHomeRunTheClockAndLeaveTheLevel) {
  TestLevel* first = play();
  ASSERT_TRUE(first && pause());
  tap("f5");
  // Checked before any time passes: the tap itself starts the clock, not the change of screen
  // after it.
  EXPECT_EQ(scale(), 1);
  seconds(2);
  TestLevel* again = level();
  ASSERT_TRUE(again);
  EXPECT_NE(again, first);
  EXPECT_TRUE(again->isReset());
  EXPECT_FALSE(again->isPause());

  ASSERT_TRUE(pause());
  tap("home");
  EXPECT_EQ(scale(), 1);
  seconds(2);
  EXPECT_FALSE(Game::level());
  EXPECT_TRUE(top<GameStart>());
  EXPECT_FALSE(top<GamePauseLayer>());
}

TEST_F(Overlays, HomeShowsAnAdvertUnderReviewEveryBackToStartHzReturnOfTheOverlay) {
  // One return is counted per case: 1 is a multiple of "1" but not of "2", "0" shows nothing, and
  // without the review answer even "1" shows nothing.
  struct Case {
    bool review;
    const char* hz;
    size_t ads;
  };
  // The count starts again with every overlay, so only "1" ever reaches a whole multiple.
  for (const Case& c : {Case{true, "1", 1}, Case{true, "2", 0}, Case{true, "0", 0}, Case{false, "1", 0}}) {
    SCOPED_TRACE(std::string(c.hz) + (c.review ? " review" : ""));
    ext->answer("isReview", c.review);
    ext->answer("getOnlineString", "backToStartHz", c.hz);
    ASSERT_TRUE(play());
    ASSERT_TRUE(pause());
    // ads() keeps counting across the cases, so only the difference belongs to this tap.
    const size_t before = ads();
    tap("home");
    EXPECT_EQ(ads() - before, c.ads);
    seconds(2);
  }
}

TEST_F(Overlays, SoundSwitchSetsBothVolumesAndFollowsTheMusicVolume) {
  ASSERT_TRUE(play());
  auto fx = Mixer::instance().play(assets->others().getSound("fx"));
  // The effect must be registered before the switch is tapped, because its volume is expected to
  // follow the switch while it plays.
  Game::monitoringSoundChannel(fx);
  ASSERT_TRUE(pause());
  EXPECT_TRUE(shown("music_open"));
  EXPECT_FALSE(shown("music_close"));

  tap("music_open");
  EXPECT_EQ(Game::getBGVolume(), 0);
  EXPECT_EQ(Game::getEffectVolume(), 0);
  EXPECT_EQ(fx->volume(), 0);  // running effects go quiet through the registry
  EXPECT_TRUE(shown("music_close"));
  EXPECT_FALSE(shown("music_open"));

  tap("music_close");
  EXPECT_EQ(Game::getBGVolume(), 1);
  EXPECT_EQ(Game::getEffectVolume(), 1);
  EXPECT_EQ(fx->volume(), 1);
  EXPECT_TRUE(shown("music_open"));
  EXPECT_FALSE(shown("music_close"));

  // Only the music volume decides what the switch shows.
  tap("back");
  seconds(0.6);
  // The two volumes are set apart while no overlay is open, so the next one has to read the state
  // afresh.
  Game::setBGVolume(0);
  Game::setEffectVolume(1);
  ASSERT_TRUE(pause());
  EXPECT_TRUE(shown("music_close"));
  EXPECT_FALSE(shown("music_open"));
}

TEST_F(Overlays, ANavigationItDidNotStartNeverLeavesTheClockStopped) {
  ASSERT_TRUE(play());
  ASSERT_TRUE(pause());
  ASSERT_EQ(scale(), 0);
  // This bypasses the overlay's buttons, so none of their handlers can restart the clock.
  Game::startClass(&GameStart::classInfo());
  seconds(2);
  EXPECT_TRUE(top<GameStart>());
  EXPECT_EQ(scale(), 1);
}

TEST_F(Overlays, SettingsPausesNothingAndCloses) {
  TestLevel* l = play();
  ASSERT_TRUE(l);
  Game::pushClass(&GameSettingLayer::classInfo());
  auto* layer = top<GameSettingLayer>();
  ASSERT_TRUE(layer);
  seconds(0.6);
  EXPECT_EQ(scale(), 1);
  EXPECT_FALSE(l->isPause());
  // This panel comes to rest at the middle of the stage, whereas the pause panel ends at y 0.
  EXPECT_FLOAT_EQ(layer->panel()->y(), Game::stageHeight() / 2);
  EXPECT_FLOAT_EQ(layer->panel()->x(), Game::stageWidth() / 2);
  const int calls = l->calls;
  tap("music_open");
  EXPECT_EQ(Game::getBGVolume(), 0);
  EXPECT_EQ(Game::getEffectVolume(), 0);
  EXPECT_TRUE(shown("music_close"));
  // Forgets earlier calls so that the count below covers this one tap.
  ext->clearCalls();
  tap("tousu");
  EXPECT_EQ(ext->count("feedback"), 1u);
  tap("close");
  seconds(0.6);
  EXPECT_FALSE(top<GameSettingLayer>());
  EXPECT_GT(l->calls, calls);
}

TEST_F(Overlays, SettingsAboutGoesToTheAboutScreen) {
  Game::startClass(&GameStart::classInfo());
  seconds(2);
  Game::pushClass(&GameSettingLayer::classInfo());
  seconds(0.6);
  tap("about");
  seconds(2);
  EXPECT_TRUE(top<GameAbout>());
  EXPECT_FALSE(top<GameSettingLayer>());
}

// Runs the same helpers without the art bundle, so taps by name must still find their buttons.
struct WithoutArt : Overlays {
  bool withBundle() const override { return false; }
};

TEST_F(WithoutArt, MissingSymbolsAreLoggedAndEveryOverlayCanStillBeLeft) {
  // Capturing starts before play(), since the level's missing symbol is logged while it is being
  // set up.
  engine::LogCapture cap;
  TestLevel* l = play();
  ASSERT_TRUE(l);
  EXPECT_TRUE(cap.contains("spr_state"));
  ASSERT_TRUE(pause());
  EXPECT_TRUE(cap.contains("spr_pause"));
  EXPECT_EQ(scale(), 0);
  tap("back");
  seconds(0.6);
  EXPECT_FALSE(top<GamePauseLayer>());
  EXPECT_EQ(scale(), 1);

  l->gameOver("掉进了河里");
  tick(2);
  ASSERT_TRUE(card());
  EXPECT_EQ(findNamed<TextField>(card(), "overText")->text(), "掉进了河里");
  seconds(1.2);
  tap("f5");
  seconds(2);
  ASSERT_TRUE(level());
  EXPECT_NE(level(), l);
}

}  // namespace
