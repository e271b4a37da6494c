#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/accelerometer.h"
#include "engine/input/accelerometer_simulator.h"
#include "engine/input/text_input.h"
#include "engine/platform/keys.h"

using namespace engine;

namespace {

std::unique_ptr<App> headless() { return App::create({.mode = App::Mode::Headless, .gl = false}); }

bool sameTenths(const AccelReading& a, const AccelReading& b) {
  auto t = [](float v) { return std::lround(v * 10); };
  return t(a.x) == t(b.x) && t(a.y) == t(b.y) && t(a.z) == t(b.z);
}

// The game's reading of the accelerometer, as a reference: a reading counts only when it
// differs at one decimal from the last reading that counted, and is compared with that one.
struct Gestures {
  int sideways = 0, upDown = 0, jolts = 0;
};

Gestures classify(const std::vector<AccelReading>& readings) {
  Gestures g;
  const AccelReading* last = nullptr;
  for (const auto& r : readings) {
    if (last && sameTenths(r, *last)) continue;
    if (last) {
      if (r.x * last->x < 0 && std::fabs(r.x) >= 0.2f && std::fabs(last->x) >= 0.2f) ++g.sideways;
      if (r.y * last->y < 0 && std::fabs(r.y) >= 2.f && std::fabs(last->y) >= 2.f) ++g.upDown;
    }
    if (std::fabs(r.y) >= 3.f || std::fabs(r.z) >= 3.f) ++g.jolts;
    last = &r;
  }
  return g;
}

// An app with the simulator feeding the accelerometer, recording what subscribers get.
struct Rig {
  // `before` runs on the bare app, e.g. to set handlers the simulator must chain.
  explicit Rig(const std::function<void(App&)>& before = {}) : app(headless()) {
    if (before) before(*app);
    accel = std::make_unique<Accelerometer>(*app);
    sim = std::make_unique<AccelerometerSimulator>(*app);
    accel->subscribe([this](const AccelReading& r) { got.push_back(r); });
  }
  void run(int ticks) {
    for (int i = 0; i < ticks; ++i) app->tick();
  }
  // Plays everything queued plus the two ticks a reading takes to arrive.
  void settle() { run(sim->queuedTicks() + 3); }

  std::unique_ptr<App> app;
  std::unique_ptr<Accelerometer> accel;
  std::unique_ptr<AccelerometerSimulator> sim;
  std::vector<AccelReading> got;
};

TEST(ReferenceClassifier, ComparesWithTheLastReadingThatChangedAtOneDecimal) {
  // 0.53 and -0.51 only differ in the second decimal; 0.19 rounds like 0.21, so the swing to
  // -0.3 is measured against 0.21 and counts (against 0.19 it would not).
  std::vector<AccelReading> r = {{0.5f, 0, -1}, {0.53f, 0, -1}, {-0.5f, 0, -1}, {-0.51f, 0, -1},
                                 {0.21f, 0, -1}, {0.19f, 0, -1}, {-0.3f, 0, -1},
                                 {0, 2.5f, -1}, {0, -2.5f, -1}, {0, -2.54f, -1}, {0, 1.9f, -1},
                                 {0, 0, 3.5f}, {0, 0, 3.52f}, {0, 0, -1}};
  Gestures g = classify(r);
  EXPECT_EQ(g.sideways, 3);
  EXPECT_EQ(g.upDown, 1);
  EXPECT_EQ(g.jolts, 1);
}

TEST(Accelerometer, FansOutToSubscribersUntilUnsubscribed) {
  auto app = headless();
  Accelerometer accel(*app);
  std::vector<float> a, b;
  auto ia = accel.subscribe([&](const AccelReading& r) { a.push_back(r.x); });
  auto ib = accel.subscribe([&](const AccelReading& r) { b.push_back(r.x); });
  EXPECT_NE(ia, ib);
  app->injectAccelerometer({0.1f, 0, -1});
  app->tick();
  EXPECT_EQ(a, std::vector<float>{0.1f});
  EXPECT_EQ(b, std::vector<float>{0.1f});

  EXPECT_TRUE(accel.unsubscribe(ia));
  EXPECT_FALSE(accel.unsubscribe(ia));
  app->injectAccelerometer({0.2f, 0, -1});
  app->tick();
  EXPECT_EQ(a.size(), 1u);
  EXPECT_EQ(b, (std::vector<float>{0.1f, 0.2f}));

  // With nobody left nothing is delivered, and nothing stale waits for the next subscriber.
  EXPECT_TRUE(accel.unsubscribe(ib));
  app->injectAccelerometer({0.3f, 0, -1});
  app->tick();
  std::vector<float> c;
  accel.subscribe([&](const AccelReading& r) { c.push_back(r.x); });
  app->tick();
  EXPECT_TRUE(c.empty());
  EXPECT_EQ(b.size(), 2u);
  ASSERT_TRUE(accel.lastReading());
  EXPECT_FLOAT_EQ(accel.lastReading()->x, 0.3f);
}

TEST(Accelerometer, SubscriberMayUnsubscribeAnotherDuringDelivery) {
  auto app = headless();
  Accelerometer accel(*app);
  int second = 0;
  Accelerometer::SubscriberId ib = 0;
  accel.subscribe([&](const AccelReading&) { accel.unsubscribe(ib); });
  ib = accel.subscribe([&](const AccelReading&) { ++second; });
  app->injectAccelerometer({0, 0, -1});
  app->tick();
  EXPECT_EQ(second, 0);
  EXPECT_EQ(accel.subscriberCount(), 1u);
}

TEST(Accelerometer, KeepsTheLatestReadingPerIntervalAndChainsServicesTurn) {
  auto app = headless();
  int services = 0;
  app->onServicesTurn = [&] { ++services; };
  Accelerometer accel(*app);
  std::vector<float> got;
  accel.subscribe([&](const AccelReading& r) { got.push_back(r.x); });

  // A platform faster than the tick: three readings, one delivery, the newest.
  for (float x : {0.1f, 0.2f, 0.3f}) app->injectAccelerometer({x, 0, -1});
  app->tick();
  EXPECT_EQ(got, std::vector<float>{0.3f});
  EXPECT_EQ(services, 1);

  got.clear();
  accel.setInterval(0.1);  // six ticks
  EXPECT_NEAR(accel.interval(), 0.1, 1e-9);
  for (int i = 1; i <= 12; ++i) {
    app->injectAccelerometer({static_cast<float>(i), 0, -1});
    app->tick();
  }
  EXPECT_EQ(got, (std::vector<float>{6, 12}));

  LogCapture cap;
  accel.setInterval(std::nan(""));
  EXPECT_TRUE(cap.contains("interval"));
  EXPECT_NEAR(accel.interval(), App::kTickSeconds, 1e-12);
}

TEST(Accelerometer, DropsBrokenReadingsWithOneLogLineAndOutlivesNothing) {
  auto app = headless();
  int services = 0;
  app->onServicesTurn = [&] { ++services; };
  LogCapture cap;
  {
    Accelerometer accel(*app);
    int got = 0;
    accel.subscribe([&](const AccelReading&) { ++got; });
    for (int i = 0; i < 3; ++i) {
      app->injectAccelerometer({NAN, 0, -1});
      app->injectAccelerometer({0, INFINITY, -1});
      app->tick();
    }
    EXPECT_EQ(got, 0);
    EXPECT_EQ(cap.lines().size(), 1u);
    EXPECT_TRUE(cap.contains("not a finite number"));
  }
  // Destroyed: its hooks stay behind as no-ops and the chained handler still runs.
  app->injectAccelerometer({0, 0, -1});
  app->tick();
  EXPECT_EQ(services, 4);
}

struct ShakeCase {
  bool sideways;
  int count;
  double every;
  AccelReading held;  // a tilt held during the shake must not add or hide a reversal
};

TEST(AccelerometerSimulator, ShakesGiveExactlyTheRequestedCount) {
  const AccelReading none = AccelerometerSimulator::kRest;
  const ShakeCase cases[] = {
      {true, 1, 0.1, none},        {true, 4, 0.05, none},   {true, 7, 0.25, none},
      {true, 3, 0.1, {-0.6f, 0, -0.8f}}, {true, 3, 0.1, {0.6f, 0, -0.8f}},
      {false, 1, 0.1, none},       {false, 5, 1.0 / 60, none}, {false, 2, 0.1, {0, 2.5f, 0}},
      {false, 2, 0.1, {0, -2.5f, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.sideways ? "sideways " : "up-down ") << c.count << " every " << c.every
                                    << " held x " << c.held.x << " y " << c.held.y);
    Rig rig;
    if (c.held.x != none.x || c.held.y != none.y) rig.sim->hold(c.held);
    rig.run(3);
    if (c.sideways) rig.sim->shakeLeftRight(c.count, c.every);
    else rig.sim->shakeUpDown(c.count, c.every);
    EXPECT_EQ(rig.sim->queuedTicks(), AccelerometerSimulator::shakeTicks(c.count, c.every));
    rig.run(AccelerometerSimulator::shakeTicks(c.count, c.every));
    EXPECT_EQ(rig.sim->queuedTicks(), 0);
    rig.run(3);
    Gestures g = classify(rig.got);
    EXPECT_EQ(g.sideways, c.sideways ? c.count : 0);
    EXPECT_EQ(g.upDown, c.sideways ? 0 : c.count);
    EXPECT_EQ(g.jolts, 0);
    // Every reading that differs from the one before differs at one decimal.
    for (size_t i = 1; i < rig.got.size(); ++i) {
      const auto &a = rig.got[i - 1], &b = rig.got[i];
      if (a.x != b.x || a.y != b.y || a.z != b.z) {
        EXPECT_FALSE(sameTenths(a, b)) << "reading " << i;
      }
    }
  }
}

TEST(AccelerometerSimulator, JoltsAndPatternsQueueBackToBack) {
  Rig rig;
  rig.sim->jolt();
  rig.sim->jolt();
  rig.sim->shakeLeftRight(2);
  rig.sim->shakeLeftRight(3);  // starts right after the first: five in all, none merged
  rig.sim->jolt();
  rig.settle();
  Gestures g = classify(rig.got);
  EXPECT_EQ(g.jolts, 3);
  EXPECT_EQ(g.sideways, 5);
  EXPECT_EQ(g.upDown, 0);
  ASSERT_FALSE(rig.got.empty());
  EXPECT_FLOAT_EQ(rig.got.back().z, -1);  // back at rest
}

TEST(AccelerometerSimulator, RestsQuietlyAndHoldsTiltOnePerTick) {
  Rig rig;
  rig.run(20);
  ASSERT_EQ(rig.got.size(), 1u);  // the resting reading, once
  EXPECT_FLOAT_EQ(rig.got[0].z, -1);

  rig.got.clear();
  rig.sim->tilt(0, 0.6f);
  rig.run(10);
  EXPECT_GE(rig.got.size(), 8u);
  for (const auto& r : rig.got) {
    EXPECT_FLOAT_EQ(r.y, 0.6f);
    EXPECT_NEAR(r.z, -0.8f, 1e-5);
  }
  rig.sim->release();
  rig.run(3);
  rig.got.clear();
  rig.run(10);
  EXPECT_TRUE(rig.got.empty());
  EXPECT_FALSE(rig.sim->holding());
}

TEST(AccelerometerSimulator, EachShakeKeyPressIsOneGestureAsTheGameCountsIt) {
  struct KeyCase {
    int key;
    int sideways, upDown, jolts;
  };
  for (auto c : {KeyCase{'Z', 1, 0, 0}, KeyCase{'X', 0, 1, 0}, KeyCase{'C', 0, 0, 1}}) {
    SCOPED_TRACE(static_cast<char>(c.key));
    Rig rig;
    // Three presses in quick succession (as fast as the ticks allow) are three gestures.
    for (int i = 0; i < 3; ++i) {
      rig.app->injectKey(c.key, true);
      rig.app->injectKey(c.key, false);
      rig.run(1);
    }
    rig.settle();
    Gestures g = classify(rig.got);
    EXPECT_EQ(g.sideways, 3 * c.sideways);
    EXPECT_EQ(g.upDown, 3 * c.upDown);
    EXPECT_EQ(g.jolts, 3 * c.jolts);
  }
  // A press takes well under the second a level allows between two counted shakes.
  EXPECT_LE(AccelerometerSimulator::shakeTicks(1), 20);
}

TEST(AccelerometerSimulator, HeldTiltKeysTiltOverSteadilyAndBack) {
  // The game's own key handler keeps getting every key.
  int earlier = 0;
  Rig rig([&](App& app) { app.onKey = [&](int, bool, bool*) { ++earlier; }; });
  rig.app->injectKey('L', true);
  rig.run(4);
  EXPECT_EQ(earlier, 1);
  ASSERT_FALSE(rig.got.empty());
  EXPECT_GT(rig.got.back().x, 0);
  EXPECT_LT(rig.got.back().x, 0.5f);  // still on its way over
  rig.run(30);
  // Lying on its side: x past 0.9 (what a level asks of a device on its side), and held.
  EXPECT_FLOAT_EQ(rig.got.back().x, 1);
  EXPECT_NEAR(rig.got.back().z, 0, 1e-6);
  for (size_t i = 1; i < rig.got.size(); ++i) EXPECT_LE(rig.got[i - 1].x, rig.got[i].x);

  // Over to the other side through upright: no reading pair looks like a shake.
  rig.app->injectKey('L', false);
  rig.app->injectKey('J', true);
  rig.run(60);
  EXPECT_FLOAT_EQ(rig.got.back().x, -1);
  EXPECT_EQ(classify(rig.got).sideways, 0);

  // Two keys tilt along the diagonal, never past 1 g in all.
  rig.app->injectKey('I', true);
  rig.run(40);
  const AccelReading d = rig.got.back();
  EXPECT_NEAR(d.x, -std::sqrt(0.5f), 1e-5);
  EXPECT_NEAR(d.y, std::sqrt(0.5f), 1e-5);
  EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1, 1e-5);

  // Letting go of both returns to rest, and then nothing more is sent.
  rig.app->injectKey('J', false);
  rig.app->injectKey('I', false);
  rig.run(40);
  EXPECT_FLOAT_EQ(rig.got.back().z, -1);
  EXPECT_FALSE(rig.sim->holding());
  size_t n = rig.got.size();
  rig.run(10);
  EXPECT_EQ(rig.got.size(), n);
}

TEST(AccelerometerSimulator, KeysAreLeftAloneWhileTypingInABox) {
  Rig rig;
  installTextInputRouting(*rig.app);
  auto box = std::make_shared<TextInput>(200, 40);
  rig.app->stage().addChild(box);
  box->focus();
  rig.app->injectKey('Z', true);
  rig.app->injectText("Z");
  rig.run(2);
  EXPECT_EQ(rig.sim->queuedTicks(), 0);
  EXPECT_EQ(box->text(), "Z");
}

TEST(AccelerometerSimulator, BadArgumentsLogAndFallBack) {
  Rig rig;
  LogCapture cap;
  rig.sim->shakeLeftRight(0);
  rig.sim->shakeUpDown(-3);
  EXPECT_EQ(rig.sim->queuedTicks(), 0);
  EXPECT_TRUE(cap.contains("below 1"));

  rig.sim->shakeLeftRight(2, std::nan(""));
  EXPECT_TRUE(cap.contains("not usable"));
  EXPECT_EQ(rig.sim->queuedTicks(), AccelerometerSimulator::shakeTicks(2));
  rig.sim->shakeUpDown(1, 1e12);
  EXPECT_TRUE(cap.contains("too long"));
  rig.sim->shakeLeftRight(1 << 30);
  EXPECT_TRUE(cap.contains("too big"));

  rig.sim->hold({NAN, 0, -1});
  rig.sim->tilt(INFINITY, 0);
  EXPECT_FALSE(rig.sim->holding());
  rig.sim->hold({0, 0, 100});
  EXPECT_TRUE(cap.contains("clamped"));
  EXPECT_TRUE(rig.sim->holding());
}

}  // namespace
