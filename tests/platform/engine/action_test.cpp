// Actions: end states and the update they end in, blink's square wave and its
// restored visibility, scale-to from unequal scales, sequences and repeats with
// the time left over carried on.

#include <gtest/gtest.h>

#include <functional>

#include "tests/helpers/engine_test_support.h"
#include "platform/engine/action.h"
#include "platform/engine/sprite.h"

using engine_test::EngineTest;
using engine_test::kFrame;

namespace {

// One row of the table test below: an action, the update it has to finish in, and the check of the
// node afterwards. The action comes from a factory, not a ready object, so the row stays copyable
// and the test gets a new, unstarted action.
struct EndCase {
    const char* name;
    std::function<std::unique_ptr<engine::Action>()> make;
    // Counted in steps of kFrame, the finishing one included: 0.5 s is 30 steps. A zero-second
    // action still needs 1, because the test looks at isDone() after a step.
    int updatesToEnd;
    std::function<void(const engine::Node&)> expectEnd;
};

class ActionEnds : public ::testing::TestWithParam<EndCase> {};

// Steps the action directly, frame by frame, on a node that starts at (10, 20),
// scale 1, opacity 200, visible.
TEST_P(ActionEnds, InTheUpdateItsTimeIsReachedWithItsEndState) {
    const EndCase& c = GetParam();
    engine::Node node;
    node.setPosition(10, 20);
    node.setOpacity(200);
    auto action = c.make();
    action->start(node);
    // Counts from 1, so this runs updatesToEnd - 1 steps and leaves the finishing one for after
    // the loop. With updatesToEnd at 1 the body is skipped.
    for (int i = 1; i < c.updatesToEnd; ++i) {
        action->step(kFrame);
        ASSERT_FALSE(action->isDone()) << "ended early, at update " << i;
    }
    action->step(kFrame);
    EXPECT_TRUE(action->isDone());
    c.expectEnd(node);
}

// The trailing lambda turns a row's name into part of the test's name, so names must be unique and
// hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Actions, ActionEnds,
    ::testing::Values(
        EndCase{"MoveTo", [] { return engine::MoveTo::create(0.5, {100, -40}); }, 30,
                [](const engine::Node& n) { EXPECT_EQ(n.position(), (engine::Vec2{100, -40})); }},
        EndCase{"ScaleToUniform", [] { return engine::ScaleTo::create(0.25, 3.0f); }, 15,
                [](const engine::Node& n) {
                    // Exact equality on purpose: the last step has to land on the target itself,
                    // not on a sum of fractions close to it.
                    EXPECT_EQ(n.scaleX(), 3.0f);
                    EXPECT_EQ(n.scaleY(), 3.0f);
                }},
        EndCase{"FadeOut", [] { return engine::FadeOut::create(0.2); }, 12,
                [](const engine::Node& n) { EXPECT_EQ(n.opacity(), 0); }},
        EndCase{"Blink", [] { return engine::Blink::create(0.3, 3); }, 18,
                [](const engine::Node& n) { EXPECT_TRUE(n.isVisible()); }},
        EndCase{"ZeroSeconds", [] { return engine::MoveTo::create(0.0, {1, 2}); }, 1,
                [](const engine::Node& n) { EXPECT_EQ(n.position(), (engine::Vec2{1, 2})); }},
        // The popup's rise: the 0 s fade ends in the same update as the move.
        EndCase{"SequenceMoveThenInstantFade",
                [] { return engine::Sequence::create(engine::MoveTo::create(0.5, {10, 70}), engine::FadeOut::create(0)); },
                30,
                [](const engine::Node& n) {
                    EXPECT_EQ(n.position(), (engine::Vec2{10, 70}));
                    EXPECT_EQ(n.opacity(), 0);
                }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Actions, FadeOutStartsFromTheCurrentOpacity) {
    engine::Node node;
    node.setOpacity(100);
    auto fade = engine::FadeOut::create(1.0);
    fade->start(node);
    fade->step(0.5);
    // Half of 1 s takes half of the 100 it started with. A fade that assumed full opacity would be
    // well above 50 here.
    EXPECT_EQ(node.opacity(), 50);
}

TEST(Actions, ScaleToFromUnequalScalesInterpolatesEachAndScaleReadsX) {
    engine::Node node;
    node.setScale(2.0f, 4.0f);
    EXPECT_EQ(node.scale(), 2.0f) << "the scale of a node with unequal scales is its X scale";
    auto scale = engine::ScaleTo::create(1.0, 1.0f);
    scale->start(node);
    scale->step(0.5);
    // Half-way on both axes: x goes from 2 to 1 and passes 1.5, y goes from 4 to 1 and passes 2.5.
    EXPECT_FLOAT_EQ(node.scaleX(), 1.5f);
    EXPECT_FLOAT_EQ(node.scaleY(), 2.5f);
    scale->step(0.5);
    EXPECT_EQ(node.scaleX(), 1.0f);
    EXPECT_EQ(node.scaleY(), 1.0f);

    auto apart = engine::ScaleTo::create(1.0, 0.5f, 3.0f);
    apart->start(node);
    apart->step(1.0);
    EXPECT_EQ(node.scale(), 0.5f);
    EXPECT_EQ(node.scaleY(), 3.0f);
}

TEST(Actions, BlinkIsASquareWaveStartingHiddenAndRestoresTheVisibilityItBeganWith) {
    for (const bool startVisible : {true, false}) {
        engine::Node node;
        node.setVisible(startVisible);
        auto blink = engine::Blink::create(1.0, 2);  // slices of 0.5 s: hidden 0.25 s, shown 0.25 s
        blink->start(node);
        std::string wave;
        // 59 of the 60 updates, so the blink is still running when the wave is compared and the
        // step after the loop ends it.
        for (int i = 0; i < 59; ++i) {
            blink->step(kFrame);
            // Samples after updates 3, 8, 13, 18 and so on. The visibility flips around updates
            // 15, 30 and 45, at least two updates from any sample, so rounding in the summed time
            // cannot change the string.
            if (i % 5 == 2) wave += node.isVisible() ? '#' : '.';
        }
        EXPECT_EQ(wave, "...###...###") << "start visible: " << startVisible;
        blink->step(kFrame);
        EXPECT_TRUE(blink->isDone());
        // The wave's last slice is shown, so the run that began hidden proves that the end
        // restores the starting state and does not just leave the node visible.
        EXPECT_EQ(node.isVisible(), startVisible);
    }
}

TEST(Actions, SequenceCarriesLeftoverTimeIntoTheNextStep) {
    engine::Node node;
    auto seq = engine::Sequence::create(engine::MoveTo::create(0.25, {100, 0}), engine::MoveTo::create(0.25, {100, 100}));
    EXPECT_DOUBLE_EQ(seq->duration(), 0.5);
    seq->start(node);
    seq->step(0.1);
    seq->step(0.1);
    seq->step(0.1);  // 0.05 s into the second move
    EXPECT_FLOAT_EQ(node.position().x, 100.0f);
    // 0.05 s of a 0.25 s move is a fifth of the way to 100. If the time left over from the first
    // move were dropped, y would still be 0.
    EXPECT_FLOAT_EQ(node.position().y, 20.0f);
    EXPECT_FALSE(seq->isDone());
    seq->step(0.2);
    EXPECT_TRUE(seq->isDone());
    EXPECT_EQ(node.position(), (engine::Vec2{100, 100}));
}

TEST(Actions, SequenceStepStartsFromTheStateTheEarlierStepsLeft) {
    engine::Node node;
    node.setScale(1.0f);
    auto seq = engine::Sequence::create(engine::ScaleTo::create(0.5, 2.0f), engine::ScaleTo::create(0.5, 1.0f));
    seq->start(node);
    // One step spans the whole first scaling and half of the second. Had the second taken its
    // start when the sequence began, it would go from 1 to 1 and the result would be 1, not 1.5.
    seq->step(0.75);  // half-way back down from 2
    EXPECT_FLOAT_EQ(node.scale(), 1.5f);
}

TEST(Actions, RepeatForeverNeverEndsAndCarriesLeftoverIntoTheNextRound) {
    engine::Node node;
    auto pulse = engine::RepeatForever::create(
        engine::Sequence::create(engine::ScaleTo::create(0.5, 2.0f), engine::ScaleTo::create(0.5, 1.0f)));
    pulse->start(node);
    // A round lasts 1 s, so 60 updates end back at scale 1 and 30 more reach the peak of the next
    // round.
    for (int i = 0; i < 60; ++i) pulse->step(kFrame);
    EXPECT_FLOAT_EQ(node.scale(), 1.0f);
    for (int i = 0; i < 30; ++i) pulse->step(kFrame);
    EXPECT_FLOAT_EQ(node.scale(), 2.0f);
    EXPECT_FALSE(pulse->isDone());

    engine::Node other;
    // Cloned from an action already in its second round, yet it has to begin at the first on the
    // new node.
    auto coarse = pulse->clone();
    coarse->start(other);
    for (int i = 0; i < 4; ++i) coarse->step(0.3);  // 1.2 s: 0.2 s into the second round
    // 0.2 s of the 0.5 s growth from 1 to 2 gives 1.4. The fourth step crosses the round's end at
    // 1.0 s, so its remaining 0.2 s must be carried over.
    EXPECT_FLOAT_EQ(other.scale(), 1.4f);
}

TEST(Actions, RepeatForeverOfANoLengthStepRunsOncePerUpdate) {
    engine::Node node;
    auto hop = engine::RepeatForever::create(engine::MoveTo::create(0.0, {3, 3}));
    hop->start(node);
    // A round of no length uses up no time, so carrying the leftover on until it is spent would
    // loop forever. A failure here shows as a hang, not as a failed check.
    hop->step(kFrame);  // must return
    EXPECT_EQ(node.position(), (engine::Vec2{3, 3}));
}

TEST(Actions, CloneIsAFreshUnstartedCopy) {
    engine::Node a, b;
    auto move = engine::MoveTo::create(1.0, {10, 0});
    move->start(a);
    move->step(0.5);
    // Taken half-way through the original, so elapsed time or a start position copied along would
    // show in the result.
    auto copy = move->clone();
    b.setPosition(-10, 0);
    copy->start(b);
    copy->step(0.5);
    // Half-way from -10 to 10. Starting from the original's 0 would give 5 instead.
    EXPECT_FLOAT_EQ(b.position().x, 0.0f);
    EXPECT_FLOAT_EQ(a.position().x, 5.0f);
}

TEST_F(EngineTest, NodeRunsAndStopsItsActionsThroughTheEngine) {
    auto* layer = runProbeScene();
    auto* sprite = layer->add(engine::Sprite::create(*eng, "a.png"));
    sprite->runAction(engine::MoveTo::create(1.0, {60, 0}));
    sprite->runAction(engine::FadeOut::create(1.0));
    // Both actions are held at once and run side by side, unlike the steps of a Sequence.
    EXPECT_EQ(sprite->runningActions(), 2);
    EXPECT_EQ(sprite->position(), (engine::Vec2{0, 0})) << "an action first moves in the next update";
    frames(30);
    EXPECT_FLOAT_EQ(sprite->position().x, 30.0f);
    sprite->stopAllActions();
    EXPECT_EQ(sprite->runningActions(), 0);
    // Enough frames to have finished the move at x = 60, so staying at 30 shows that stopping
    // leaves the node where it was, neither completing nor undoing the move.
    frames(30);
    EXPECT_FLOAT_EQ(sprite->position().x, 30.0f);
}

}  // namespace
