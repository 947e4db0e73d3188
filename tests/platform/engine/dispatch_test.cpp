// Touch dispatch and menus, and how pausing and replacing the scene meet them.

#include <gtest/gtest.h>

#include "tests/helpers/engine_test_support.h"
#include "platform/engine/action.h"
#include "platform/engine/menu.h"
#include "platform/engine/sprite.h"

using engine::InputEvent;
using engine_test::EngineTest;
using engine_test::Probe;

namespace {

using Strings = std::vector<std::string>;

// Touches are sent to nodes that log what they hear, and the logs show who was tried, who claimed
// and who was passed over. A touch made between frames is delivered during the next one, so the
// tests call frames() before they look at a log. The menu tests add items above a listening layer,
// which picks up whatever the menu leaves. The later tests pause the engine or replace the scene,
// and compare the frame numbers at which timers fired and records were written.
struct StackCase {
    const char* name;
    bool upperClaims;
    // Matters only together with a claim: DeclinedTouchGoesDown has it set, yet the lower probe
    // still gets the whole touch.
    bool upperSwallows;
    bool upperHidden;
    // The log expected of each probe, in order; the number after each word is the touch's id.
    Strings upper, lower;
};

class ListenerStack : public EngineTest, public ::testing::WithParamInterface<StackCase> {};

// One whole touch is sent per case. A listener that claims the began event also gets the moved and
// ended ones, while one that declines hears nothing after began. The lower probe's log then shows
// whether the upper one let the touch through.
TEST_P(ListenerStack, TopmostListenerIsTriedFirst) {
    const StackCase& c = GetParam();
    Probe* lower = runProbeScene();
    Probe* upper = eng->runningScene()->add(std::make_unique<Probe>(*eng));  // same z, added later: on top
    lower->listen();
    upper->listen(c.upperClaims, c.upperSwallows);
    upper->setVisible(!c.upperHidden);
    touch(InputEvent::Kind::Began, 10, 10);
    touch(InputEvent::Kind::Moved, 20, 20);
    touch(InputEvent::Kind::Ended, 30, 30);
    frames(1);
    EXPECT_EQ(upper->touches, c.upper);
    EXPECT_EQ(lower->touches, c.lower);
}

// The last argument makes each case's name part of the test's name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, ListenerStack,
    ::testing::Values(
        StackCase{"ClaimingSwallowerKeepsTheTouch", true, true, false, {"began 0", "moved 0", "ended 0"}, {}},
        StackCase{"DeclinedTouchGoesDown", false, true, false, {"began 0"}, {"began 0", "moved 0", "ended 0"}},
        StackCase{"NonSwallowingClaimerShares", true, false, false, {"began 0", "moved 0", "ended 0"},
                  {"began 0", "moved 0", "ended 0"}},
        StackCase{"HiddenListenerStillCounts", true, true, true, {"began 0", "moved 0", "ended 0"}, {}}),
    [](const auto& param) { return std::string(param.param.name); });

// Each listener declines, so a single began event has to visit all four, and the list keeps the
// order of the visits.
TEST_F(EngineTest, ListenersAreTriedInTheReverseOfTheWholeScenesDrawingOrder) {
    Strings tried;
    // The name is captured by value because the callback runs long after this call has returned;
    // the list is shared by reference.
    auto listenAs = [&](engine::Node& node, std::string name) {
        auto l = std::make_unique<engine::TouchListener>();
        l->onBegan = [&tried, name](engine::Touch&) {
            tried.push_back(name);
            return false;
        };
        eng->touches().addListener(node, std::move(l));
    };
    Probe* a = runProbeScene();
    Probe* b = eng->runningScene()->add(std::make_unique<Probe>(*eng));
    engine::Node* behindA = a->addChild(std::make_unique<engine::Node>(), -1);
    engine::Node* aboveA = a->addChild(std::make_unique<engine::Node>(), 1);
    // Registered in an order that is neither the expected one nor its reverse, so going by
    // registration could not pass.
    listenAs(*a, "a");
    listenAs(*b, "b");
    listenAs(*behindA, "behind a");
    listenAs(*aboveA, "above a");
    touch(InputEvent::Kind::Began, 1, 1);
    frames(1);
    // Drawn: behind a, a, above a, b.
    EXPECT_EQ(tried, (Strings{"b", "above a", "a", "behind a"}));
}

// Claims follow the touch's id and not its position: once a side has claimed a touch, it gets the
// rest of it wherever the finger goes.
TEST_F(EngineTest, SeveralTouchesAtOnceEachGoToTheirOwnClaimer) {
    Probe* left = runProbeScene();
    Probe* right = eng->runningScene()->add(std::make_unique<Probe>(*eng));
    for (Probe* p : {left, right}) {
        const bool wantsRight = p == right;
        auto l = std::make_unique<engine::TouchListener>();
        l->onBegan = [p, wantsRight](engine::Touch& t) {
            // Each side takes its own half, split at x = 512. For x = 100 the comparison gives
            // false, which equals the left probe's wantsRight, so left claims; the right probe's
            // is true, so it declines.
            if ((t.location.x >= 512) != wantsRight) return false;
            p->touches.push_back("began " + std::to_string(t.id));
            return true;
        };
        l->onMoved = [p](engine::Touch& t) { p->touches.push_back("moved " + std::to_string(t.id)); };
        // The start location stays where the touch began: touch 2 begins at x = 900 and ends at
        // 300, and is logged as "ended 2 from 900".
        l->onEnded = [p](engine::Touch& t) {
            p->touches.push_back("ended " + std::to_string(t.id) + " from " + std::to_string(int(t.startLocation.x)));
        };
        l->onCancelled = [p](engine::Touch& t) { p->touches.push_back("cancelled " + std::to_string(t.id)); };
        eng->touches().addListener(*p, std::move(l));
    }
    touch(InputEvent::Kind::Began, 100, 100, 1);
    touch(InputEvent::Kind::Began, 900, 100, 2);
    // Now over the right half, but touch 1 was claimed on the left and stays there.
    touch(InputEvent::Kind::Moved, 600, 100, 1);
    touch(InputEvent::Kind::Ended, 300, 100, 2);
    touch(InputEvent::Kind::Began, 700, 100, 0);
    touch(InputEvent::Kind::Cancelled, 700, 100, 0);
    touch(InputEvent::Kind::Ended, 700, 100, 0);  // released by the cancel: goes nowhere
    touch(InputEvent::Kind::Ended, 650, 100, 1);
    frames(1);
    EXPECT_EQ(left->touches, (Strings{"began 1", "moved 1", "ended 1 from 100"}));
    EXPECT_EQ(right->touches, (Strings{"began 2", "ended 2 from 900", "began 0", "cancelled 0"}));
}

/// A layer holding a menu of two items, A at (300, 140) and B at (500, 140), 80 x 40 each.
class MenuTest : public EngineTest {
protected:
    // The layer listens too, so a touch that the menu does not take shows up in the layer's log.
    // The menu is its child at z 20, drawn above it and therefore tried first.
    void SetUp() override {
        layer = runProbeScene();
        layer->listen();
        auto a = engine::MenuItem::create(*eng, "item.png", "item.png",
                                          [this](engine::MenuItem&) { chosen.push_back("A"); });
        auto b = engine::MenuItem::create(*eng, "item.png", "item.png",
                                          [this](engine::MenuItem&) { chosen.push_back("B"); });
        a->setPosition(300, 140);
        b->setPosition(500, 140);
        // Taken before the items are moved into the menu, since the unique_ptrs are empty
        // afterwards.
        itemA = a.get();
        itemB = b.get();
        menu = layer->add(engine::Menu::create(*eng, std::move(a), std::move(b)), 20);
    }
    Probe* layer = nullptr;
    engine::Menu* menu = nullptr;
    engine::MenuItem *itemA = nullptr, *itemB = nullptr;
    Strings chosen;
};

// An item can be chosen only if it, its menu and the layer above them are all visible. Each case
// hides one of these, taps A, and expects the tap in exactly one place: the item's callback or the
// layer's log.
TEST_F(MenuTest, MenuClaimingATouchOnAVisibleItemKeepsItFromTheLayer) {
    struct Case {
        const char* hide;  // which node is hidden for the tap on A
        bool chosen;
    };
    for (const Case c : {Case{"nothing", true}, Case{"item", false}, Case{"menu", false}, Case{"layer", false}}) {
        layer->touches.clear();
        chosen.clear();
        engine::Node* hidden = std::string(c.hide) == "item" ? static_cast<engine::Node*>(itemA)
                               : std::string(c.hide) == "menu" ? static_cast<engine::Node*>(menu)
                               : std::string(c.hide) == "layer" ? static_cast<engine::Node*>(layer)
                                                                : nullptr;
        if (hidden) hidden->setVisible(false);
        tap(300, 140);
        frames(1);
        // Shown again before the next case, which must start with everything visible.
        if (hidden) hidden->setVisible(true);
        EXPECT_EQ(chosen, c.chosen ? Strings{"A"} : Strings{}) << "hidden: " << c.hide;
        // The layer's own listener counts even while the layer is hidden.
        EXPECT_EQ(layer->touches, c.chosen ? Strings{} : (Strings{"began 0", "ended 0"})) << "hidden: " << c.hide;
    }
    layer->touches.clear();
    tap(700, 600);  // not on an item
    frames(1);
    EXPECT_EQ(layer->touches, (Strings{"began 0", "ended 0"}));
}

TEST_F(MenuTest, ItemIsChosenOnlyWhenTheTouchEndsOnTheItemItBeganOn) {
    struct Case {
        const char* name;
        std::vector<engine::Vec2> path;  // began, moved..., ended
        Strings chosen;
    };
    // A is 80 x 40 about (300, 140), so it reaches from 260 to 340 across and from 120 to 160 in
    // height. edgeOfA is its outermost corner, which still counts as on the item.
    const engine::Vec2 onA{310, 150}, onB{500, 140}, off{700, 600}, edgeOfA{340, 160};
    for (const Case& c : {Case{"on A", {onA, onA}, {"A"}}, Case{"A to B", {onA, onB}, {}},
                          Case{"off to A", {off, onA}, {}}, Case{"A, over B, back to the edge of A", {onA, onB, edgeOfA}, {"A"}},
                          Case{"A, off, ends off", {onA, off, off}, {}}}) {
        chosen.clear();
        touch(InputEvent::Kind::Began, c.path.front().x, c.path.front().y);
        // Sends only the points between the first and the last. A path of two has none, so in "A
        // to B" the ended event alone has to show that the touch left A.
        for (std::size_t i = 1; i + 1 < c.path.size(); ++i) touch(InputEvent::Kind::Moved, c.path[i].x, c.path[i].y);
        touch(InputEvent::Kind::Ended, c.path.back().x, c.path.back().y);
        frames(1);
        EXPECT_EQ(chosen, c.chosen) << c.name;
    }
}

TEST_F(MenuTest, ItemShowsSelectedWhilePressedOverIt) {
    touch(InputEvent::Kind::Began, 300, 140);
    frames(1);
    EXPECT_TRUE(itemA->isSelected());
    touch(InputEvent::Kind::Moved, 500, 140);
    frames(1);
    EXPECT_FALSE(itemA->isSelected());
    // B is not selected although the touch is over it: the press belongs to the item it began on.
    EXPECT_FALSE(itemB->isSelected());
    touch(InputEvent::Kind::Moved, 300, 140);
    frames(1);
    EXPECT_TRUE(itemA->isSelected());
    touch(InputEvent::Kind::Ended, 300, 140);
    frames(1);
    EXPECT_FALSE(itemA->isSelected());
    EXPECT_EQ(chosen, Strings{"A"});
}

// The new menu is added to the layer while the touch that chose the first item is still being
// delivered, and the next tap must find it.
TEST_F(MenuTest, CallbackMayMakeANewMenuThatAnswersLaterTouches) {
    engine::Menu* second = nullptr;
    auto open = engine::MenuItem::create(*eng, "item.png", "item.png", [&](engine::MenuItem&) {
        // This callback outlives the one that makes it, so it must not use that one's locals;
        // chosen belongs to the fixture.
        auto item = engine::MenuItem::create(*eng, "item.png", "", [&](engine::MenuItem&) { chosen.push_back("new"); });
        item->setPosition(100, 600);
        second = layer->add(engine::Menu::create(*eng, std::move(item)), 30);
    });
    open->setPosition(100, 400);
    layer->add(engine::Menu::create(*eng, std::move(open)), 20);
    tap(100, 400);
    frames(1);
    ASSERT_NE(second, nullptr);
    tap(100, 600);
    frames(1);
    EXPECT_EQ(chosen, Strings{"new"});
}

TEST(MenuAlone, CallbackThatDestroysItsOwnMenuIsSafe) {
    engine::NullPlatform platform;
    engine::Engine eng(platform, {});
    eng.createSurface("t");
    platform.renderer().setImageSize("item.png", 80, 40);
    // Owned by the test and not by a scene, so the reset in the callback destroys the menu at
    // once, while it is still handling the touch.
    std::unique_ptr<engine::Menu> menu;
    int calls = 0;
    auto item = engine::MenuItem::create(eng, "item.png", "item.png", [&](engine::MenuItem&) {
        ++calls;
        menu.reset();
    });
    item->setPosition(50, 50);
    menu = engine::Menu::create(eng, std::move(item));
    engine::Menu& root = *menu;
    // Handed straight to the dispatcher with the menu as root, so neither a scene nor a frame is
    // needed. After the second call root refers to a destroyed menu, and the checks look only at
    // the pointer.
    eng.touches().dispatch(root, {InputEvent::Kind::Began, 0, {50, 50}});
    eng.touches().dispatch(root, {InputEvent::Kind::Ended, 0, {50, 50}});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(menu, nullptr);
}

TEST_F(MenuTest, PauseStopsTimersAndActionsButNotTouchesOrMenus) {
    layer->schedule(&Probe::tick, 0.5);
    auto* sprite = layer->add(engine::Sprite::create(*eng, "b.png"));
    // 60 units in 1.0 s is one unit a frame: x is 10 after the first 10 frames, stays there
    // through the 61 paused ones, and reaches 30 after 20 more.
    sprite->runAction(engine::MoveTo::create(1.0, {60, 0}));
    frames(10);
    eng->pause();
    frames(60);
    EXPECT_TRUE(layer->ticks.empty());
    EXPECT_FLOAT_EQ(sprite->position().x, 10.0f);
    tap(700, 600);
    tap(300, 140);
    frames(1);
    EXPECT_EQ(layer->touches, (Strings{"began 0", "ended 0"}));
    EXPECT_EQ(chosen, Strings{"A"});
    EXPECT_EQ(platform.renderer.frames, 71) << "drawing goes on while paused";

    eng->resume();
    frames(20);  // the 10 frames counted before the pause remain
    // 0.5 s is 30 frames: 10 before the pause and 20 after it. The paused frames still count in
    // the frame number, so the tick falls at 10 + 61 + 20 = 91.
    EXPECT_EQ(layer->ticks, std::vector<long>{91});
    EXPECT_FLOAT_EQ(sprite->position().x, 30.0f);
    EXPECT_EQ(records("engine"), (Strings{"10 pause", "71 resume"}));
}

/// A probe that says when it is destroyed.
class Tracked : public Probe {
public:
    // The name is what the scene records show for a scene holding this node, as in "0 Tracked".
    Tracked(engine::Engine& engine, bool& destroyed) : Probe(engine), destroyed_(destroyed) { setName("Tracked"); }
    ~Tracked() override { destroyed_ = true; }

private:
    // Written to by the destructor, so the test's flag has to outlive the node.
    bool& destroyed_;
};

TEST_F(EngineTest, ReplacingTheSceneAppliesAtTheNextFrameAndRemovesTheOldScenesTimersAndActions) {
    bool oldGone = false;
    auto oldScene = engine::Scene::create(*eng);
    auto* old = oldScene->add(std::make_unique<Tracked>(*eng, oldGone));
    eng->runWithScene(std::move(oldScene));
    old->schedule(&Probe::tick, 0.0);
    // Ten seconds long, so it is still running when the scene goes; the action count of 0 below
    // then shows that it was removed.
    old->runAction(engine::MoveTo::create(10.0, {100, 100}));

    auto newScene = engine::Scene::create(*eng);
    auto* next = newScene->add(std::make_unique<Probe>(*eng));
    next->schedule(&Probe::tick, 0.0);  // made before it runs: counts from the frame it enters

    auto l = std::make_unique<engine::TouchListener>();
    l->onBegan = [&](engine::Touch&) {
        // Only asks for the change: the old scene stays alive until the next frame starts. The
        // scene is moved out of the test's variable, so this callback may run only once.
        eng->replaceScene(std::move(newScene));
        old->setPosition(1, 1);  // still ours to touch after asking
        return true;
    };
    eng->touches().addListener(*old, std::move(l));

    frames(2);
    touch(InputEvent::Kind::Began, 5, 5);
    frames(1);  // frame 3: the old scene still runs to its end
    EXPECT_EQ(eng->runningScene()->children().front().get(), old);
    EXPECT_EQ(old->ticks, (std::vector<long>{1, 2, 3}));
    EXPECT_FALSE(oldGone);

    frames(1);  // frame 4: the new scene enters first thing
    EXPECT_TRUE(oldGone);
    EXPECT_EQ(eng->runningScene()->children().front().get(), next);
    EXPECT_EQ(next->ticks, std::vector<long>{4});
    // The one timer left is the new probe's.
    EXPECT_EQ(eng->scheduler().timerCount(), 1);
    EXPECT_EQ(eng->scheduler().actionCount(), 0);
    EXPECT_EQ(records("scene"), (Strings{"0 Tracked", "4 Probe"}));
}

TEST_F(EngineTest, FadeRunsTheNewSceneFromItsFirstFrameAndDropsInputUntilItEnds) {
    // Checks that one fill was drawn, with an opacity within 1 of the expected value on a scale to
    // 255. The ASSERT guards the index below it, and on failure leaves only this lambda.
    auto expectVeil = [&](double opacity) {
        ASSERT_EQ(platform.renderer.fills.size(), 1u);
        EXPECT_NEAR(platform.renderer.fills[0], opacity, 1.0);
    };
    bool oldGone = false;
    auto oldScene = engine::Scene::create(*eng);
    auto* old = oldScene->add(std::make_unique<Tracked>(*eng, oldGone));
    old->add(engine::Sprite::create(*eng, "a.png"));
    eng->runWithScene(std::move(oldScene));
    old->schedule(&Probe::tick, 0.0);
    frames(3);

    auto newScene = engine::Scene::create(*eng);
    auto* next = newScene->add(std::make_unique<Probe>(*eng));
    next->add(engine::Sprite::create(*eng, "b.png"));
    next->listen();
    // 0.5 s is 30 frames, counted from frame 4 when the scene enters, so it fires in frame 33.
    next->scheduleOnce(&Probe::once, 0.5);
    eng->replaceScene(std::move(newScene), 1.0);

    frames(1);  // frame 4: the fade's first frame
    EXPECT_TRUE(eng->inTransition());
    EXPECT_EQ(records("scene").back(), "4 Probe");
    EXPECT_EQ(platform.renderer.draws.at(0).texture, 10) << "the old picture, under the veil";
    // The veil rises to 255 over the first 30 of the fade's 60 frames and falls over the rest, so
    // the first frame shows 255 / 30 = 8.5. Frame 18 is the 15th and frame 48 the 45th, both at
    // half.
    expectVeil(255.0 * 2 / 60);
    EXPECT_EQ(old->ticks, (std::vector<long>{1, 2, 3})) << "the old scene's timers stopped";

    for (int f = 5; f <= 63; ++f) {  // frames 5 to 63: still fading
        // Tapped before each fading frame, so the empty logs below cover the whole fade. The
        // dropped touches are not recorded either.
        tap(10, 10);
        frames(1);
        if (f == 18) expectVeil(255.0 / 2);  // a quarter of the way: rising
        if (f == 48) {
            expectVeil(255.0 / 2);  // three quarters: falling
            EXPECT_EQ(platform.renderer.draws.at(0).texture, 11) << "the new scene, the veil falling";
        }
    }
    EXPECT_FALSE(eng->inTransition()) << "a 1.0 s fade is 60 frames: 4 to 63";
    EXPECT_TRUE(platform.renderer.fills.empty());
    EXPECT_TRUE(oldGone) << "released once its picture is no longer needed";
    EXPECT_EQ(next->onces, std::vector<long>{33}) << "the new scene's timers advance during the fade";
    EXPECT_TRUE(next->touches.empty());
    EXPECT_TRUE(records("touch").empty());

    tap(10, 10);
    frames(1);
    EXPECT_EQ(next->touches, (Strings{"began 0", "ended 0"}));
    EXPECT_EQ(records("touch"), (Strings{"64 began\t0\t10\t10", "64 ended\t0\t10\t10"}));
}

TEST_F(EngineTest, OnlyTheLastSceneAskedForInAFrameEnters) {
    Probe* first = runProbeScene();
    bool skippedGone = false;
    auto skipped = engine::Scene::create(*eng);
    skipped->add(std::make_unique<Tracked>(*eng, skippedGone));
    eng->replaceScene(std::move(skipped));
    auto last = engine::Scene::create(*eng);
    auto* lastLayer = last->add(std::make_unique<Probe>(*eng));
    // The second request replaces the first, and the scene that was waiting is destroyed at once,
    // before any frame runs. It never enters, so the scene records do not mention it.
    eng->replaceScene(std::move(last));
    EXPECT_TRUE(skippedGone);
    EXPECT_EQ(eng->runningScene()->children().front().get(), first);
    frames(1);
    EXPECT_EQ(eng->runningScene()->children().front().get(), lastLayer);
    EXPECT_EQ(records("scene"), (Strings{"0 Probe", "1 Probe"}));
}

}  // namespace
