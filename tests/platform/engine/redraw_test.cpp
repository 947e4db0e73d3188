// A frame is drawn again only when something drawn changed: timers that only log
// and actions on hidden nodes leave the picture, and the window, alone.

#include <gtest/gtest.h>

#include "platform/engine/action.h"
#include "platform/engine/sprite.h"
#include "tests/helpers/engine_test_support.h"

namespace {

using engine_test::EngineTest;

class Ticking : public engine::Sprite {
public:
    using Sprite::Sprite;
    void tick(float) { ++calls; }
    int calls = 0;
};

class Redraw : public EngineTest {
protected:
    void SetUp() override {
        auto* layer = runProbeScene();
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
    EXPECT_FALSE(runFrames(40));
    EXPECT_GT(shown->calls, 0) << "the timer did run";
    EXPECT_EQ(hidden->position(), (engine::Vec2{300, 300})) << "the actions did run";
}

TEST_F(Redraw, EveryVisibleChangeIsDrawn) {
    struct Case {
        const char* what;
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
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(runFrames(1)) << "frame " << i;
        eng->draw();
    }
    EXPECT_FALSE(runFrames(5)) << "the move has ended";
}

}  // namespace
