// SDL events to engine input: touch ids, engine points, duplicates dropped,
// background and foreground only on a change.

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/sdl/sdl_input.h"

namespace {

using engine::InputEvent;
using engine::sdl::InputGeometry;
using engine::sdl::InputTranslator;
using Kind = InputEvent::Kind;

// A 200x100 window showing a 400x200 view: one window unit is two engine points.
const InputGeometry kGeometry{{200, 100}, {400, 200}};

// Builds SDL events by hand, runs them through an InputTranslator and compares what comes out.
// Touches and background changes are returned by translate, while keys, quitting, full-screen and
// redraw requests stay in the translator until its other methods are asked for them. The
// translator also remembers held buttons, fingers, focus and visibility, so the order of events
// matters and a fresh translator starts each independent sequence. Window positions count down
// from the top, engine points up from the bottom.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.button.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The event's own button state stays zero, so a move counts as a drag only through the press the
// translator remembers.
SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.motion.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, unlike the mouse's window
// units. The device id tells a real touch from one SDL makes out of the mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 7) {
    SDL_Event e{};
    e.tfinger.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.window.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

SDL_Event plain(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// The position is in engine points. Background and Foreground carry no touch, and the tests expect
// zero for their id and position.
struct Expected {
    Kind kind;
    int id;
    float x, y;
};

/// Feeds events in order and returns what came out.
std::vector<InputEvent> translateAll(InputTranslator& t, const std::vector<SDL_Event>& events,
                                     const InputGeometry& geometry = kGeometry) {
    std::vector<InputEvent> out;
    // An event that translates to nothing leaves no gap, so the expected lists hold only what came
    // through.
    for (const SDL_Event& e : events)
        if (auto translated = t.translate(e, geometry)) out.push_back(*translated);
    return out;
}

void expectEvents(const std::vector<InputEvent>& actual, const std::vector<Expected>& expected) {
    // The loop indexes both lists by the expected size, so a different count has to stop here.
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].kind, expected[i].kind) << "event " << i;
        EXPECT_EQ(actual[i].id, expected[i].id) << "event " << i;
        // Compares within a few rounding steps, since the scaled positions are not all exact in
        // float.
        EXPECT_FLOAT_EQ(actual[i].point.x, expected[i].x) << "event " << i;
        EXPECT_FLOAT_EQ(actual[i].point.y, expected[i].y) << "event " << i;
    }
}

TEST(InputTranslation, LeftMouseButtonIsTouchZeroInEnginePoints) {
    InputTranslator t;
    auto out = translateAll(t, {
        mouseMotion(10, 10),                          // not held: nothing
        mouseButton(SDL_MOUSEBUTTONDOWN, 0, 0),       // upper left of the window
        mouseMotion(50, 25),
        mouseButton(SDL_MOUSEBUTTONDOWN, 50, 25, SDL_BUTTON_RIGHT),
        mouseButton(SDL_MOUSEBUTTONUP, 200, 100),     // lower right
        mouseMotion(60, 60),                          // released: nothing
    });
    // The move to window (50, 25) becomes x 50 * 2 = 100 and y 200 - 25 * 2 = 150. The right
    // button pressed during the drag neither starts a touch nor ends the left one.
    expectEvents(out, {{Kind::Began, 0, 0, 200}, {Kind::Moved, 0, 100, 150}, {Kind::Ended, 0, 400, 0}});
}

// A 400x100 window keeping a 1024x768 view's shape: a field of 133.33 x 100 window
// units from x 133 (one unit is 7.68 points), margins on either side.
TEST(InputTranslation, TouchesThatBeginInAMarginReachNothing) {
    // Height limits the scale here: 100 / 768 is smaller than 400 / 1024, so the spare width
    // becomes the margins.
    const InputGeometry keep{{400, 100}, {1024, 768}, engine::Fit::Keep};
    InputTranslator t;
    // Where a touch begins decides its whole life. Finger 5 starts at 0.95 * 400 = 380, past the
    // field's right edge near 266, so its later move to the middle still gives nothing.
    auto out = translateAll(t,
                            {
                                mouseButton(SDL_MOUSEBUTTONDOWN, 50, 50),   // left margin: nothing...
                                mouseMotion(200, 50),                       // ...nor its moves
                                mouseButton(SDL_MOUSEBUTTONUP, 200, 50),    // ...nor its end
                                mouseButton(SDL_MOUSEBUTTONDOWN, 133, 0),   // the field's upper-left corner
                                mouseMotion(350, 50),                       // into the right margin: still its own
                                mouseButton(SDL_MOUSEBUTTONUP, 350, 50),
                                finger(SDL_FINGERDOWN, 5, 0.95f, 0.5f),     // right margin: never seen
                                finger(SDL_FINGERMOTION, 5, 0.5f, 0.5f),
                                finger(SDL_FINGERUP, 5, 0.5f, 0.5f),
                                finger(SDL_FINGERDOWN, 6, 0.5f, 0.5f),      // the field's middle
                                finger(SDL_FINGERUP, 6, 0.5f, 0.5f),
                            },
                            keep);
    const float unit = 768.0f / 100.0f;
    // The drag into the margin is not clamped: (350 - 133) * 7.68 is about 1667, beyond the view's
    // width of 1024. Halfway down, y is 768 - 50 * 7.68 = 384. Finger 6 gets id 1 because the
    // ignored finger 5 used up none.
    expectEvents(out, {{Kind::Began, 0, 0, 768},
                       {Kind::Moved, 0, (350 - 133) * unit, 384},
                       {Kind::Ended, 0, (350 - 133) * unit, 384},
                       {Kind::Began, 1, (200 - 133) * unit, 384},
                       {Kind::Ended, 1, (200 - 133) * unit, 384}});
}

// SDL can report a touch again as a mouse and a mouse again as a touch, marked by these special
// ids. Letting them through would turn one tap into two touches.
TEST(InputTranslation, SynthesisedDuplicatesAreDropped) {
    InputTranslator t;
    auto out = translateAll(t, {
        mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
        mouseMotion(20, 20, SDL_TOUCH_MOUSEID),
        mouseButton(SDL_MOUSEBUTTONUP, 20, 20, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
        finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID),
        finger(SDL_FINGERUP, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID),
    });
    EXPECT_TRUE(out.empty());
}

TEST(InputTranslation, EachFingerKeepsASmallIdWhileItIsDown) {
    InputTranslator t;
    auto out = translateAll(t, {
        finger(SDL_FINGERDOWN, 901, 0.25f, 0.75f),
        finger(SDL_FINGERDOWN, 555, 0.5f, 0.5f),
        finger(SDL_FINGERMOTION, 901, 0.5f, 0.0f),
        finger(SDL_FINGERUP, 901, 0.5f, 0.0f),
        finger(SDL_FINGERDOWN, 42, 1.0f, 1.0f),   // takes the id the first finger gave back
        finger(SDL_FINGERMOTION, 12345, 0.1f, 0.1f),  // never went down: nothing
        finger(SDL_FINGERUP, 555, 0.5f, 0.5f),
        finger(SDL_FINGERUP, 42, 1.0f, 1.0f),
    });
    // Finger 901 gets id 1 and 555 gets 2; once 901 lifts, 42 takes 1 while 555 keeps 2. Id 0 is
    // the mouse's. The first point is x 0.25 * 400 = 100 and y 200 - 0.75 * 200 = 50.
    expectEvents(out, {{Kind::Began, 1, 100, 50},
                       {Kind::Began, 2, 200, 100},
                       {Kind::Moved, 1, 200, 200},
                       {Kind::Ended, 1, 200, 200},
                       {Kind::Began, 1, 400, 0},
                       {Kind::Ended, 2, 200, 100},
                       {Kind::Ended, 1, 400, 0}});
}

TEST(InputTranslation, BackgroundAndForegroundOnlyOnAChange) {
    InputTranslator t;
    auto out = translateAll(t, {
        windowEvent(SDL_WINDOWEVENT_SHOWN),      // already in the foreground
        windowEvent(SDL_WINDOWEVENT_MINIMIZED),
        windowEvent(SDL_WINDOWEVENT_HIDDEN),
        windowEvent(SDL_WINDOWEVENT_RESTORED),
        windowEvent(SDL_WINDOWEVENT_SHOWN),
        plain(SDL_APP_WILLENTERBACKGROUND),
        plain(SDL_APP_DIDENTERFOREGROUND),
        windowEvent(SDL_WINDOWEVENT_MOVED),
    });
    // MINIMIZED gives the first Background and HIDDEN adds none; RESTORED alone ends both, so the
    // SHOWN after it is silent. The two application events give the second pair, and MOVED gives
    // nothing.
    expectEvents(out, {{Kind::Background, 0, 0, 0},
                       {Kind::Foreground, 0, 0, 0},
                       {Kind::Background, 0, 0, 0},
                       {Kind::Foreground, 0, 0, 0}});
    EXPECT_FALSE(t.inBackground());
}

// Sets the time the builders leave at zero. Every SDL event struct begins with the same type and
// timestamp, so this works for window and button events alike.
SDL_Event at(SDL_Event e, Uint32 ms) {
    e.common.timestamp = ms;
    return e;
}

// Another window taking the focus is the background, as minimising is; either one alone keeps it there.
TEST(InputTranslation, LosingTheFocusIsTheBackgroundLikeMinimising) {
    InputTranslator t;
    auto out = translateAll(t, {
        windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),  // already in the foreground
        windowEvent(SDL_WINDOWEVENT_FOCUS_LOST),    // away
        windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),  // back
        windowEvent(SDL_WINDOWEVENT_MINIMIZED),     // away
        windowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
        windowEvent(SDL_WINDOWEVENT_RESTORED),      // shown again, but another window has the focus
        windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),  // back
        windowEvent(SDL_WINDOWEVENT_FOCUS_LOST),    // away
        windowEvent(SDL_WINDOWEVENT_MINIMIZED),
        windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),  // focused, still minimised
        windowEvent(SDL_WINDOWEVENT_RESTORED),      // back
    });
    // Foreground needs both the focus and a window that is not minimised. After the first pair,
    // MINIMIZED gives Background, and the RESTORED that follows is silent because the focus is
    // still elsewhere. In the last round the focus comes back first, so RESTORED is what gives
    // Foreground.
    expectEvents(out, {{Kind::Background, 0, 0, 0}, {Kind::Foreground, 0, 0, 0}, {Kind::Background, 0, 0, 0},
                       {Kind::Foreground, 0, 0, 0}, {Kind::Background, 0, 0, 0}, {Kind::Foreground, 0, 0, 0}});
    EXPECT_FALSE(t.inBackground());
}

// The click that gives the window the focus back only brings it forward: no touch, and
// neither its moves nor its release; the next click is a touch again.
TEST(InputTranslation, TheClickThatBringsTheWindowBackIsNoTouch) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
    };
    // The press and the focus can arrive in either order, here 1 ms before and 2 ms after. In the
    // first case the press comes while the translator is still in the background.
    const Case cases[] = {
        {"the press before the focus",
         {at(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), 1000), at(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10), 5000),
          at(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), 5001), at(mouseMotion(20, 20), 5050),
          at(mouseButton(SDL_MOUSEBUTTONUP, 20, 20), 5100)}},
        {"the press just after the focus",
         {at(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), 1000), at(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), 5000),
          at(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10), 5002), at(mouseMotion(20, 20), 5050),
          at(mouseButton(SDL_MOUSEBUTTONUP, 20, 20), 5100)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputTranslator t;
        auto out = translateAll(t, c.events);
        // The press, move and release were all fed in, yet only the change of focus comes out.
        expectEvents(out, {{Kind::Background, 0, 0, 0}, {Kind::Foreground, 0, 0, 0}});
        // The same translator goes on, which shows that the ignoring ended with the first click's
        // release.
        out = translateAll(t, {at(mouseButton(SDL_MOUSEBUTTONDOWN, 50, 50), 6000),
                               at(mouseButton(SDL_MOUSEBUTTONUP, 50, 50), 6100)});
        expectEvents(out, {{Kind::Began, 0, 100, 100}, {Kind::Ended, 0, 100, 100}});
    }
    // Focused a while ago (Alt+Tab, say): the first click is a touch.
    InputTranslator t;
    // The press comes 2000 ms after the focus, against 2 ms in the case above, so the timestamps
    // decide whether a click only brought the window forward.
    auto out = translateAll(t, {at(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), 1000),
                                at(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), 5000),
                                at(mouseButton(SDL_MOUSEBUTTONDOWN, 50, 50), 7000)});
    expectEvents(out, {{Kind::Background, 0, 0, 0}, {Kind::Foreground, 0, 0, 0}, {Kind::Began, 0, 100, 100}});
}

TEST(InputTranslation, QuitIsAFlagNotAnEvent) {
    InputTranslator t;
    EXPECT_FALSE(t.quitRequested());
    // The return value shows no trace of the quit, so a caller has to ask quitRequested() as well.
    EXPECT_FALSE(t.translate(plain(SDL_QUIT), kGeometry).has_value());
    EXPECT_TRUE(t.quitRequested());
}

// Only the scancode is filled in, not the character code, so keys are recognised by their place on
// the keyboard whatever the layout. A repeat other than zero marks a press SDL makes while the key
// is held.
SDL_Event keyEvent(Uint32 type, SDL_Scancode code, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event e{};
    e.key.type = type;
    e.key.repeat = repeat;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    return e;
}

TEST(InputTranslation, KeysAreKeptAsRawKeysByTheirPlaceWithoutRepeats) {
    InputTranslator t;
    const auto out = translateAll(t, {
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_8),
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_8, KMOD_NONE, 1),  // held: auto-repeat
        keyEvent(SDL_KEYUP, SDL_SCANCODE_KP_8),
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_Q),
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER),
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_0),
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_9),
        keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F5),  // no name in the engine: not kept
    });
    EXPECT_TRUE(out.empty()) << "keys are no touches here";
    std::vector<engine::KeyEvent> keys;
    t.takeKeys(keys);
    using engine::Key;
    // Presses and releases keep their order, and keys never let go get no release made up for
    // them. The keypad's Enter comes out as the plain Enter key.
    EXPECT_EQ(keys, (std::vector<engine::KeyEvent>{{Key::Keypad8, true}, {Key::Keypad8, false}, {Key::Q, true},
                                                   {Key::Enter, true}, {Key::Digit0, true}, {Key::Digit9, true}}));
    // Emptied first, so that anything found afterwards can only come from the second call.
    keys.clear();
    t.takeKeys(keys);
    EXPECT_TRUE(keys.empty()) << "taken once";
    EXPECT_EQ(engine::sdl::keyAt(SDL_SCANCODE_Z), Key::Z);
    EXPECT_EQ(engine::sdl::keyAt(SDL_SCANCODE_KP_1), Key::Keypad1);
}

TEST(InputTranslation, F11AndAltEnterAskForFullScreenAndReachNobodyElse) {
    InputTranslator t;
    EXPECT_FALSE(t.takeFullscreenToggle());
    // The release is fed in too: it must neither ask for a second toggle nor turn up among the
    // keys.
    translateAll(t, {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F11), keyEvent(SDL_KEYUP, SDL_SCANCODE_F11)});
    EXPECT_TRUE(t.takeFullscreenToggle());
    // Taking the request clears it, so one press switches the mode once.
    EXPECT_FALSE(t.takeFullscreenToggle());
    // Enter counts as the shortcut because Alt is in its modifiers. Both its press and its release
    // are kept from the key list, so nobody sees half a keystroke.
    translateAll(t, {keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT),
                     keyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT)});
    EXPECT_TRUE(t.takeFullscreenToggle());
    std::vector<engine::KeyEvent> keys;
    t.takeKeys(keys);
    EXPECT_TRUE(keys.empty());
}

TEST(InputTranslation, AResizedOrUncoveredWindowAsksForADrawingOnce) {
    InputTranslator t;
    // Moving the window changes nothing in its picture, so no redraw is asked for.
    translateAll(t, {windowEvent(SDL_WINDOWEVENT_MOVED)});
    EXPECT_FALSE(t.takeRedrawRequest());
    // Each round ends with the request cleared, so the second event has to raise it anew. Neither
    // event comes out as input.
    for (Uint8 what : {SDL_WINDOWEVENT_SIZE_CHANGED, SDL_WINDOWEVENT_EXPOSED}) {
        EXPECT_TRUE(translateAll(t, {windowEvent(what)}).empty());
        EXPECT_TRUE(t.takeRedrawRequest());
        EXPECT_FALSE(t.takeRedrawRequest());
    }
}

}  // namespace
