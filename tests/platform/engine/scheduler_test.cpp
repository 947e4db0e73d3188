// Timers: identity, the re-scheduling rule, cancelling, timing in frames, and
// their order against actions.

#include <gtest/gtest.h>

#include "tests/helpers/engine_test_support.h"
#include "platform/engine/action.h"
#include "platform/engine/sprite.h"

using engine_test::EngineTest;
using engine_test::kFrame;
using engine_test::Probe;

namespace {

// Checks when timers fire, in exact frame numbers. Probes note the frame of each callback in ticks
// or onces, and frames() advances the engine by steps of 1/60 s, so 0.5 s is 30 frames. Most tests
// schedule on nodes of the running scene, since timers elsewhere do not advance. A few call the
// scheduler's update() themselves, with a time step and an empty predicate that lets every target
// through.
struct RescheduleCase {
    const char* name;
    bool repeat;
    double interval;
    long askAgainAt;  // frame after which (this, tick) is asked for again
    bool againRepeat;
    double againInterval;
    // Total frames of the run, including those before the second request, so it must not be less
    // than askAgainAt.
    int frames;
    // Frame numbers counted from the start of the run, not from the second request.
    std::vector<long> expectedTicks;
};

// EngineTest already derives from the gtest base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class Rescheduling : public EngineTest, public ::testing::WithParamInterface<RescheduleCase> {};

TEST_P(Rescheduling, KeepsTheDeadlineAndAddsNoTimer) {
    const RescheduleCase& c = GetParam();
    Probe* probe = runProbeScene();
    // Both branches name the same target and member, so the second request always meets the timer
    // made by the first.
    auto ask = [&](bool repeat, double interval) {
        if (repeat)
            probe->schedule(&Probe::tick, interval);
        else
            probe->scheduleOnce(&Probe::tick, interval);
    };
    ask(c.repeat, c.interval);
    frames(static_cast<int>(c.askAgainAt));
    ask(c.againRepeat, c.againInterval);
    // Checked before the timer first fires in each case; a one-shot would be gone afterwards and
    // the count would say nothing.
    EXPECT_EQ(eng->scheduler().timerCount(), 1);
    frames(c.frames - static_cast<int>(c.askAgainAt));
    EXPECT_EQ(probe->ticks, c.expectedTicks);
}

// In the case of 1.0 s cut to 0.5 s, 40 frames are already counted, so the timer fires at update
// 41. It keeps the 41 - 30 = 11 frames left over and needs 19 more, hence 60, then 90 and 120. A
// one-shot keeps its first deadline of 300 although 1.0 s is asked for at frame 100. A request of
// the other kind changes neither the kind nor the interval. The case names become test names, so
// they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Timers, Rescheduling,
    ::testing::Values(
        RescheduleCase{"RepeatingSameInterval", true, 0.5, 10, true, 0.5, 130, {30, 60, 90, 120}},
        // Only the interval changes: the 10 frames already counted stay.
        RescheduleCase{"RepeatingLongerInterval", true, 0.5, 10, true, 1.0, 130, {60, 120}},
        // Elapsed time already past the new interval: due at the very next update.
        RescheduleCase{"RepeatingShorterIntervalAlreadyPassed", true, 1.0, 40, true, 0.5, 130, {41, 60, 90, 120}},
        RescheduleCase{"OneShotAskedAgainKeepsDeadline", false, 5.0, 100, false, 1.0, 400, {300}},
        RescheduleCase{"OneShotAskedAsRepeatingIsLeftAlone", false, 0.5, 10, true, 0.2, 130, {30}},
        RescheduleCase{"RepeatingAskedAsOneShotIsLeftAlone", true, 0.5, 10, false, 0.1, 100, {30, 60, 90}}),
    [](const auto& param) { return std::string(param.param.name); });

// 1/60 has no exact binary form, so 300 of them need not add up to exactly 5. The exact frame
// numbers also rule out firing one update late through rounding.
TEST_F(EngineTest, FiveSecondTimerFiresOnUpdate300) {
    Probe* probe = runProbeScene();  // at frame 0, like the launch; update 1 is frame 1
    probe->schedule(&Probe::tick, 5.0);
    probe->scheduleOnce(&Probe::once, 5.0);
    frames(299);
    EXPECT_TRUE(probe->onces.empty());
    // Brings the total to 600 frames, enough for the repeating timer's second firing.
    frames(301);
    EXPECT_EQ(probe->onces, std::vector<long>{300});
    EXPECT_EQ(probe->ticks, (std::vector<long>{300, 600}));
    EXPECT_FALSE(probe->isScheduled(&Probe::once)) << "a one-shot timer is removed once it fired";
    EXPECT_TRUE(probe->isScheduled(&Probe::tick));
}

// Three timers share targets or members in pairs and still count as three. Cancelling one must
// leave both the same target's other timer and the other target's timer of the same member.
TEST_F(EngineTest, TimersAreKnownByTargetAndMember) {
    Probe* a = runProbeScene();
    Probe* b = eng->runningScene()->add(std::make_unique<Probe>(*eng));
    a->schedule(&Probe::tick, 0.5);
    a->schedule(&Probe::once, 0.5);
    b->schedule(&Probe::tick, 0.5);
    EXPECT_EQ(eng->scheduler().timerCount(), 3);

    a->unschedule(&Probe::tick);
    a->unschedule(&Probe::tick);  // not scheduled any more: nothing happens
    b->unschedule(&Probe::once);  // never scheduled: nothing happens
    frames(30);
    EXPECT_TRUE(a->ticks.empty());
    EXPECT_EQ(a->onces, std::vector<long>{30});
    EXPECT_EQ(b->ticks, std::vector<long>{30});
}

// Cancels a victim's timer from its own timer callback.
class Canceller : public Probe {
public:
    using Probe::Probe;
    // Not owned: the scene holds the victim. It must be set before the timer fires, as the
    // callback does not check it.
    Probe* victim = nullptr;
    void cancelVictim(float) { victim->unschedule(&Probe::tick); }
};

// Both timers are due at frame 30, so the victim's is already due when it is cancelled. The update
// must notice the cancellation before it calls the victim.
TEST_F(EngineTest, TimerCancelledByAnEarlierCallbackInTheSameUpdateNeverFires) {
    auto scene = engine::Scene::create(*eng);
    auto* canceller = scene->add(std::make_unique<Canceller>(*eng));
    canceller->victim = scene->add(std::make_unique<Probe>(*eng));
    eng->runWithScene(std::move(scene));
    // Scheduled first, so it also fires first; the test depends on this order.
    canceller->scheduleOnce(&Canceller::cancelVictim, 0.5);
    canceller->victim->schedule(&Probe::tick, 0.5);  // due in the same update, after the canceller
    frames(120);
    EXPECT_TRUE(canceller->victim->ticks.empty());
}

// A frame is about 0.0167 s. The first update falls short of 0.02, the second reaches 0.0333 and
// carries 0.0133 on, and so on: five firings in every six frames, 50 in 60. Dropping the remainder
// would give one firing every two frames, 30 in all.
TEST_F(EngineTest, RepeatingTimerKeepsTheRemainderAndFiresAtMostOncePerUpdate) {
    Probe* probe = runProbeScene();
    probe->schedule(&Probe::tick, 0.02);  // shorter than a frame
    frames(60);
    EXPECT_EQ(probe->ticks.size(), 50u) << "one second holds 50 intervals of 0.02 s";
    for (std::size_t i = 1; i < probe->ticks.size(); ++i) EXPECT_NE(probe->ticks[i], probe->ticks[i - 1]);

    // The same target and member, so this changes the interval of the timer already running.
    probe->schedule(&Probe::tick, 0.0);  // due at every update, still once each
    probe->ticks.clear();
    frames(10);
    EXPECT_EQ(probe->ticks.size(), 10u);
}

// Records, when its timer fires, where a sprite stands and whether its action still runs.
class Watcher : public Probe {
public:
    using Probe::Probe;
    engine::Node* watched = nullptr;
    // The starting values here and in actionsSeen cannot come from the test's move, so they show
    // that the timer has not fired yet.
    engine::Vec2 seen{-1, -1};
    int actionsSeen = -1;
    void look(float) {
        seen = watched->position();
        actionsSeen = watched->runningActions();
    }
};

// An update advances actions before it fires timers. Code that waits for a move with a timer of
// the same length can thus rely on finding the move finished.
TEST_F(EngineTest, ActionAndTimerOfEqualLengthEndInTheSameUpdateActionFirst) {
    auto scene = engine::Scene::create(*eng);
    auto* watcher = scene->add(std::make_unique<Watcher>(*eng));
    watcher->watched = watcher->add(engine::Sprite::create(*eng, "b.png"));
    eng->runWithScene(std::move(scene));

    watcher->watched->runAction(engine::MoveTo::create(0.5, {100, 0}));
    watcher->scheduleOnce(&Watcher::look, 0.5);
    // One frame short of 0.5 s: neither has ended, so both must end in the next update.
    frames(29);
    EXPECT_EQ(watcher->actionsSeen, -1);
    EXPECT_EQ(watcher->watched->runningActions(), 1);
    frames(1);
    EXPECT_EQ(watcher->seen, (engine::Vec2{100, 0})) << "the move ended before the timer fired";
    // The finished action is already removed when the callback looks, not merely at its end
    // position.
    EXPECT_EQ(watcher->actionsSeen, 0);
}

// From a timer callback, starts a 0 s timer and a 0 s action: both wait for the next update.
class Starter : public Probe {
public:
    using Probe::Probe;
    // Not owned; it must be set before start() runs.
    engine::Node* mover = nullptr;
    void start(float) {
        scheduleOnce(&Probe::once, 0.0);
        mover->runAction(engine::MoveTo::create(0.0, {5, 5}));
    }
    void again(float) {
        ticks.push_back(engine().frameNumber());
        // Runs three times in all: the third call finds three entries and asks for no more. The
        // timer now firing must not absorb this request under the rule that asking again adds no
        // timer.
        if (ticks.size() < 3) scheduleOnce(&Starter::again, 0.5);
    }
};

// Without this rule a callback that keeps starting 0 s timers could hold up a single update
// without end. The starter fires in frame 1, and what it started takes effect in frame 2.
TEST_F(EngineTest, TimersAndActionsAddedDuringAnUpdateFirstCountInTheNext) {
    auto scene = engine::Scene::create(*eng);
    auto* starter = scene->add(std::make_unique<Starter>(*eng));
    starter->mover = starter->add(engine::Sprite::create(*eng, "b.png"));
    eng->runWithScene(std::move(scene));
    starter->scheduleOnce(&Starter::start, 0.0);
    frames(1);
    EXPECT_TRUE(starter->onces.empty());
    EXPECT_EQ(starter->mover->position(), (engine::Vec2{0, 0}));
    frames(1);
    EXPECT_EQ(starter->onces, std::vector<long>{2});
    EXPECT_EQ(starter->mover->position(), (engine::Vec2{5, 5}));
}

TEST_F(EngineTest, OneShotTimerMayScheduleItselfAgainFromItsCallback) {
    auto scene = engine::Scene::create(*eng);
    auto* starter = scene->add(std::make_unique<Starter>(*eng));
    eng->runWithScene(std::move(scene));
    starter->scheduleOnce(&Starter::again, 0.5);
    // Long enough for a fourth firing at frame 120, if one were wrongly scheduled.
    frames(200);
    EXPECT_EQ(starter->ticks, (std::vector<long>{30, 60, 90}));
}

// The 60 frames before the scene runs do not count towards the 0.5 s, so the timer fires at 60 +
// 30 = 90 and not straight after the scene starts.
TEST_F(EngineTest, TimersOfNodesOutsideTheRunningSceneDoNotAdvance) {
    auto waiting = engine::Scene::create(*eng);
    Probe* probe = waiting->add(std::make_unique<Probe>(*eng));
    probe->schedule(&Probe::tick, 0.5);
    frames(60);  // no scene runs yet
    EXPECT_TRUE(probe->ticks.empty());
    eng->runWithScene(std::move(waiting));
    frames(30);
    EXPECT_EQ(probe->ticks, std::vector<long>{90});
}

// A callback that destroys another target, as a node's destructor would.
class Destroyer : public Probe {
public:
    using Probe::Probe;
    // Owned here, so the reset destroys the node while the scheduler is in the middle of its
    // update.
    std::unique_ptr<Probe> victim;
    void destroy(float) { victim.reset(); }
};

// The victim has both a timer due in this same update and an unfinished action. Both must go with
// the node, without a call to it afterwards.
TEST_F(EngineTest, TargetDestroyedDuringAnUpdateIsSafe) {
    Destroyer destroyer(*eng);
    destroyer.victim = std::make_unique<Probe>(*eng);
    // Scheduled before the victim's timer, so the victim is destroyed before its turn comes.
    destroyer.scheduleOnce(&Destroyer::destroy, 0.0);
    destroyer.victim->schedule(&Probe::tick, 0.0);
    destroyer.victim->runAction(engine::MoveTo::create(1.0, {1, 1}));
    // Neither node is in a scene; advance them with a predicate that takes everything.
    eng->scheduler().update(kFrame, {});
    EXPECT_EQ(destroyer.victim, nullptr);
    EXPECT_EQ(eng->scheduler().timerCount(), 0);
    EXPECT_EQ(eng->scheduler().actionCount(), 0);
    // A second pass would reach anything of the destroyed node still left in the scheduler's
    // lists.
    eng->scheduler().update(kFrame, {});
}

// With no timer the answer is a very large number, not zero, which would mean one is due now.
TEST_F(EngineTest, SecondsToNextTimerCountsOnlyActiveTimers) {
    Probe* probe = runProbeScene();
    EXPECT_GT(eng->scheduler().secondsToNextTimer({}), 1e6);
    probe->schedule(&Probe::tick, 0.5);
    probe->scheduleOnce(&Probe::once, 2.0);
    Probe outside(*eng);
    // Would be the nearest at 0.1 s if it were counted; the predicate leaves it out because its
    // node is in no scene.
    outside.scheduleOnce(&Probe::once, 0.1);
    frames(15);
    const auto active = [&](const engine::Node& n) { return n.scene() == eng->runningScene(); };
    // 15 frames are 0.25 s, leaving 0.25 of the repeating timer's 0.5 s; the one-shot has 1.75
    // left.
    EXPECT_NEAR(eng->scheduler().secondsToNextTimer(active), 0.25, 1e-9);
}

TEST_F(EngineTest, TheEngineWaitsOnlyForTheRunningScenesTimersAndForNoneWhilePaused) {
    Probe* probe = runProbeScene();
    EXPECT_EQ(eng->secondsToNextTimer(), engine::Scheduler::kNoTimer);
    probe->scheduleOnce(&Probe::once, 2.0);
    auto waiting = engine::Scene::create(*eng);
    Probe* next = waiting->add(std::make_unique<Probe>(*eng));
    next->scheduleOnce(&Probe::once, 0.1);  // a scene made but not yet running
    Probe outside(*eng);
    outside.scheduleOnce(&Probe::once, 0.2);
    frames(30);
    // 2.0 s less 30 frames, or 0.5 s. The two shorter timers lie outside the running scene and
    // must not shorten the wait.
    EXPECT_NEAR(eng->secondsToNextTimer(), 1.5, 1e-9);
    eng->pause();
    EXPECT_EQ(eng->secondsToNextTimer(), engine::Scheduler::kNoTimer);
    eng->resume();
    // Pausing hides the timer but keeps its elapsed time, so the same 1.5 s comes back.
    EXPECT_NEAR(eng->secondsToNextTimer(), 1.5, 1e-9);
}

// A node with no engine, so its timer has to be given to the scheduler directly.
struct Counter : engine::Node {
    int calls = 0;
    void count(float) { ++calls; }
};

// Each step of 0.1 s holds five intervals of 0.02 s, yet five updates give 5 calls and not 25.
TEST(SchedulerAlone, DtLongerThanTheIntervalStillFiresOncePerUpdate) {
    engine::Scheduler scheduler;
    Counter counter;
    // The cast is needed because a pointer to a derived class's member does not convert to the
    // base's by itself. It is valid as long as the target really is a Counter.
    scheduler.schedule(counter, static_cast<engine::TimerFn>(&Counter::count), 0.02, true);
    for (int i = 0; i < 5; ++i) scheduler.update(0.1, {});
    EXPECT_EQ(counter.calls, 5);
    EXPECT_EQ(scheduler.firedInLastUpdate(), 1);
    // The counter is declared after the scheduler and so destroyed before it. Its timer is removed
    // first, while both still exist.
    scheduler.unscheduleAll(counter);
}

}  // namespace
