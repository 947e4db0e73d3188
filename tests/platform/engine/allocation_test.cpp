// A frame in which nothing is added allocates nothing: steady play must not
// churn the heap sixty times a second.

#include <gtest/gtest.h>


#include "tests/helpers/engine_test_support.h"
#include "platform/engine/action.h"
#include "platform/engine/sprite.h"
#include "tests/helpers/counting_allocator.h"

using testing_support::allocations;

namespace {

// Forty sprites, some running endless action sequences and some on timers, are drawn until the
// engine settles, and then 120 more frames must leave the shared allocation counter where it was.
// The sprite subclass counts its timer calls, so the result cannot come from a scene in which
// nothing happened.
class Counting : public engine::Sprite {
public:
    using Sprite::Sprite;
    int calls = 0;
    void tick(float) { ++calls; }
};

using engine_test::EngineTest;

TEST_F(EngineTest, SteadyFramesAllocateNothing) {
    auto* layer = runProbeScene();
    std::vector<Counting*> tickers;
    for (int i = 0; i < 40; ++i) {
        auto sprite = std::make_unique<Counting>(*eng);
        sprite->setTexture(i % 2 ? "a.png" : "b.png");
        auto* raw = layer->add(std::move(sprite), i % 3 - 1);
        if (i < 15)
            raw->runAction(engine::RepeatForever::create(engine::Sequence::create(
                engine::MoveTo::create(0.3, {100, 100}), engine::Blink::create(0.2, 2), engine::ScaleTo::create(0.1, 2.0f))));
        if (i >= 20 && i < 30) {
            // Periods run from 0.05 s at i = 20 to 0.5 s at i = 29, so timers come due in
            // different frames.
            raw->schedule(&Counting::tick, 0.05 * (i - 19));
            tickers.push_back(raw);
        }
    }
    // Room for the forty sprites' recorded draws, so the recorder's own growth is not counted.
    platform.renderer.draws.reserve(100);
    frames(5);  // caches settle

    const long before = allocations.load();
    frames(120);
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_GT(tickers.front()->calls, 0) << "the timers did run";
}

}  // namespace
