// A frame is drawn again only when something drawn changed: timers that only log
// and actions on hidden nodes leave the picture, and the window, alone.

#include <gtest/gtest.h>

#include "platform/engine/action.h"
#include "platform/engine/overlay.h"
#include "platform/engine/sprite.h"
#include "tests/helpers/engine_test_support.h"

namespace {

using engine_test::EngineTest;

// A sprite whose timer callback changes a counter and nothing that is drawn, so a running timer
// can be told apart from a visible change.
class Ticking : public engine::Sprite {
public:
    using Sprite::Sprite;
    void tick(float) { ++calls; }
    int calls = 0;
};

// Sets up one visible and one hidden sprite and draws once, so each test starts with nothing left
// to redraw and any later request comes from the test itself.
class Redraw : public EngineTest {
protected:
    void SetUp() override {
        auto* layer = runProbeScene();
        // The layer owns both sprites; the fixture keeps plain pointers to them.
        shown = layer->add(std::make_unique<Ticking>(*eng));
        shown->setTexture("a.png");
        hidden = layer->add(std::make_unique<Ticking>(*eng));
        hidden->setTexture("b.png");
        hidden->setVisible(false);
        eng->frame(engine_test::kFrame, {}, true);
        ASSERT_FALSE(eng->needsRedraw());
    }
    /// Runs n frames without drawing; true when the picture would have to be drawn again.
    bool runFrames(int n) {
        // Drawing would clear a pending request, so these frames update without it and a change in
        // any of the n frames remains visible at the end.
        for (int i = 0; i < n; ++i) eng->frame(engine_test::kFrame, {}, false);
        return eng->needsRedraw();
    }
    Ticking* shown = nullptr;
    Ticking* hidden = nullptr;
};

TEST_F(Redraw, TimersAndHiddenNodesLeaveThePictureAlone) {
    shown->schedule(&Ticking::tick, 0.1);
    hidden->runAction(engine::MoveTo::create(0.5, {300, 300}));
    hidden->runAction(engine::ScaleTo::create(0.5, 2.0f));
    // 40 frames are about 0.67 s, enough for several ticks of the 0.1 s timer and for both 0.5 s
    // actions to finish.
    EXPECT_FALSE(runFrames(40));
    EXPECT_GT(shown->calls, 0) << "the timer did run";
    // The hidden node really moved, so the missing redraw request comes from its being hidden and
    // not from idle actions.
    EXPECT_EQ(hidden->position(), (engine::Vec2{300, 300})) << "the actions did run";
}

TEST_F(Redraw, EveryVisibleChangeIsDrawn) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*change)(Ticking&);
    };
    const Case cases[] = {
        {"move", [](Ticking& s) { s.setPosition(10, 20); }},
        {"scale", [](Ticking& s) { s.setScale(0.5f); }},
        {"opacity", [](Ticking& s) { s.setOpacity(100); }},
        {"hide", [](Ticking& s) { s.setVisible(false); }},
        {"image", [](Ticking& s) { s.setTexture("b.png"); }},
    };
    for (const Case& c : cases) {
        // Undoes the hide case, after which the new image would otherwise be set on an invisible
        // node. The draw that follows settles this change, so the next request belongs to the
        // case.
        shown->setVisible(true);
        eng->draw();
        c.change(*shown);
        EXPECT_TRUE(runFrames(1)) << c.what;
        c.change(*shown);
        eng->draw();
        EXPECT_FALSE(runFrames(1)) << c.what << " again to the same value changes nothing";
    }
    hidden->setVisible(true);
    EXPECT_TRUE(runFrames(1)) << "showing a node";
}

TEST_F(Redraw, ARunningActionOnAShownNodeIsDrawnEveryFrameUntilItEnds) {
    shown->runAction(engine::MoveTo::create(0.1, {200, 200}));
    // 0.1 s is six frames of kFrame. Each one moves the node and asks for a redraw, and the draw
    // at the end of the round clears the request, so the next round has to raise its own.
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(runFrames(1)) << "frame " << i;
        eng->draw();
    }
    EXPECT_FALSE(runFrames(5)) << "the move has ended";
}

}  // namespace

// An overlay: draws a marker over the scene, remembers the input it saw, and says it
// changed when told to.
class Marker final : public engine::Overlay {
public:
    // Notes the id of each event, so a tap, which is a began and an ended, adds its id twice.
    void update(const engine::Engine&, double, std::span<const engine::InputEvent> input) override {
        for (const engine::InputEvent& event : input) seen.push_back(event.id);
        ++updates;
    }
    void draw(engine::Renderer& renderer) override {
        // Texture 77 is a mark by which the tests recognise this draw among those of the scene.
        renderer.draw({77, 1, 1}, {0, 0, 1, 1, 255, {}});
        // Drawing settles the change; without this, changed would stay true and the engine would
        // keep asking for a redraw.
        moved = false;
    }
    bool changed() const override { return moved; }
    std::vector<int> seen;
    int updates = 0;
    bool moved = false;
};

class OverlayTest : public EngineTest {};

TEST_F(OverlayTest, DrawsOverTheSceneSeesTheInputAndTakesNoneOfIt) {
    engine_test::Probe* layer = runProbeScene();
    layer->listen();
    auto* sprite = layer->add(std::make_unique<engine::Sprite>(*eng));
    sprite->setTexture("a.png");
    auto owned = std::make_unique<Marker>();
    // The engine takes ownership below, so the plain pointer is fetched first to reach the marker
    // afterwards.
    Marker* marker = owned.get();
    eng->setOverlay(std::move(owned));
    tap(10, 10, 3);
    frames();
    EXPECT_EQ(layer->touches, (std::vector<std::string>{"began 3", "ended 3"})) << "the scene's touches stay its own";
    EXPECT_EQ(marker->seen, (std::vector<int>{3, 3}));
    ASSERT_FALSE(platform.renderer.draws.empty());
    EXPECT_EQ(platform.renderer.draws.back().texture, 77) << "the overlay is drawn last, over the scene";

    // Its own changes are drawn; paused frames still reach it.
    EXPECT_FALSE(eng->needsRedraw());
    // Nothing in the scene moved, so the request that follows can only come from the overlay's
    // changed.
    marker->moved = true;
    EXPECT_TRUE(eng->needsRedraw());
    eng->pause();
    const int before = marker->updates;
    frames();
    EXPECT_EQ(marker->updates, before + 1);
    // The paused frame also drew: the marker's draw reset moved, and with it the request.
    EXPECT_FALSE(eng->needsRedraw());
}

TEST_F(OverlayTest, IsDrawnThroughAFade) {
    runProbeScene();
    eng->setOverlay(std::make_unique<Marker>());
    auto next = engine::Scene::create(*eng);
    next->add(std::make_unique<engine_test::Probe>(*eng));
    // The fade lasts one second, so its middle is at frame 30 and the 40 frames below end at about
    // two thirds.
    eng->replaceScene(std::move(next), 1.0);
    frames(40);  // past the middle of the fade: the new scene under a falling veil
    ASSERT_FALSE(platform.renderer.fills.empty());
    ASSERT_FALSE(platform.renderer.draws.empty());
    EXPECT_EQ(platform.renderer.draws.back().texture, 77);
}
