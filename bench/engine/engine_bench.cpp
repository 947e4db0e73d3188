// The engine's per-frame costs on a scene the size of a game: 100 sprites, 30
// of them running actions, 20 repeating timers.

#include <benchmark/benchmark.h>

#include <memory>

#include "platform/engine/action.h"
#include "platform/engine/engine.h"
#include "platform/engine/layer.h"
#include "platform/engine/sprite.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

class Ticker : public engine::Sprite {
public:
    using Sprite::Sprite;
    int calls = 0;
    void tick(float) { ++calls; }
};

// Building the scene stays outside the timed loops. Sprites 0 to 29 run actions, 50 to 69 have
// timers, and the other 50 do neither.
struct GameSizedScene {
    GameSizedScene() : eng(platform, {}) {
        platform.renderer().setImageSize("sprite.png", 64, 64);
        eng.createSurface("bench");
        auto scene = engine::Scene::create(eng);
        auto* layer = scene->add(std::make_unique<engine::Layer>(eng));
        for (int i = 0; i < 100; ++i) {
            auto sprite = std::make_unique<Ticker>(eng);
            sprite->setTexture("sprite.png");
            // The last sprite lands at (990, 693), so with 100 sprites the wrap at 768 is not
            // reached.
            sprite->setPosition(static_cast<float>(10 * i), static_cast<float>(7 * i % 768));
            auto* raw = layer->add(std::move(sprite), i % 5);
            // One round lasts 0.5 + 0.25 + 0.5 = 1.25 s, or 75 frames. Repeating forever keeps the
            // load from running out however long the benchmark goes on.
            if (i < 30)
                raw->runAction(engine::RepeatForever::create(engine::Sequence::create(
                    engine::MoveTo::create(0.5, {500, 300}), engine::ScaleTo::create(0.25, 2.0f),
                    engine::MoveTo::create(0.5, {10, 10}))));
            // The intervals run from 0.05 s to 1 s, about 3 to 60 frames, so the timers don't all
            // fall due together.
            if (i >= 50 && i < 70) raw->schedule(&Ticker::tick, 0.05 * (i - 49));
        }
        eng.runWithScene(std::move(scene));
    }
    // Must be declared before eng, which is constructed from it: members are built in this order
    // and destroyed in reverse.
    engine::NullPlatform platform;
    engine::Engine eng;
};

void BM_FrameUpdate(benchmark::State& state) {
    GameSizedScene s;
    for (auto _ : state) s.eng.frame(kFrame, {}, false);
    // Read after the loop, these show whether the actions and timers were still running at the
    // end.
    state.counters["actions"] = s.eng.scheduler().actionCount();
    state.counters["timers"] = s.eng.scheduler().timerCount();
}
BENCHMARK(BM_FrameUpdate);

// The same frames as BM_FrameUpdate but with drawing on, so the difference between the two is the
// cost of drawing.
void BM_FrameUpdateAndDrawWalk(benchmark::State& state) {
    GameSizedScene s;
    for (auto _ : state) s.eng.frame(kFrame, {}, true);
}
BENCHMARK(BM_FrameUpdateAndDrawWalk);

void BM_TouchBeganOver100Nodes(benchmark::State& state) {
    GameSizedScene s;
    auto* layer = s.eng.runningScene()->children().front().get();
    auto listener = std::make_unique<engine::TouchListener>();
    listener->onBegan = [](engine::Touch&) { return true; };
    s.eng.touches().addListener(*layer, std::move(listener));
    const engine::InputEvent tap[] = {{engine::InputEvent::Kind::Began, 0, {100, 100}},
                                      {engine::InputEvent::Kind::Ended, 0, {100, 100}}};
    engine::Scene& root = *s.eng.runningScene();
    // One iteration is a whole tap, so the reported time covers two dispatches. Ending the touch
    // each time lets the next iteration begin a new one.
    for (auto _ : state) {
        s.eng.touches().dispatch(root, tap[0]);
        s.eng.touches().dispatch(root, tap[1]);
    }
}
BENCHMARK(BM_TouchBeganOver100Nodes);

}  // namespace
