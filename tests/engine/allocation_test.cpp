// A frame in which nothing is added allocates nothing: steady play must not
// churn the heap sixty times a second.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine_test_support.h"
#include "platform/engine/action.h"
#include "platform/engine/sprite.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// This file replaces the global operator new to count calls; GCC cannot see that
// the matching delete is ours too.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Every plain form is replaced, so that whatever the library calls pairs with our delete.
void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

class Counting : public engine::Sprite {
public:
    int calls = 0;
    void tick(float) { ++calls; }
};

using engine_test::EngineTest;

TEST_F(EngineTest, SteadyFramesAllocateNothing) {
    auto* layer = runProbeScene();
    std::vector<Counting*> tickers;
    for (int i = 0; i < 40; ++i) {
        auto sprite = std::make_unique<Counting>();
        sprite->setTexture(i % 2 ? "a.png" : "b.png");
        auto* raw = layer->add(std::move(sprite), i % 3 - 1);
        if (i < 15)
            raw->runAction(engine::RepeatForever::create(engine::Sequence::create(
                engine::MoveTo::create(0.3, {100, 100}), engine::Blink::create(0.2, 2), engine::ScaleTo::create(0.1, 2.0f))));
        if (i >= 20 && i < 30) {
            raw->schedule(&Counting::tick, 0.05 * (i - 19));
            tickers.push_back(raw);
        }
    }
    platform.renderer.draws.reserve(100);
    frames(5);  // caches settle

    const long before = allocations.load();
    frames(120);
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_GT(tickers.front()->calls, 0) << "the timers did run";
}

}  // namespace
