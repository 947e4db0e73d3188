#pragma once
// SDL events become the engine's input events here and nowhere else: the left
// mouse button is touch 0, each finger its own touch 1, 2, ..., and minimising or
// restoring the window, or its losing or gaining the focus, sends the app to the
// background or back; the click that gives the focus back is no touch. A touch that
// begins in a margin around the field reaches nothing, nor do its moves and end. SDL's
// synthesised duplicates (mouse from fingers, fingers from the mouse) are dropped.
// Keys are kept aside as raw key events (repeats dropped), and so are gamepads'
// buttons and aims; F11 and Alt+Enter are the window's own: they ask for full
// screen on or off and reach nobody else.

#include <SDL.h>

#include <optional>
#include <utility>
#include <vector>

#include "platform/engine/geometry.h"
#include "platform/engine/key.h"
#include "platform/engine/sdl/sdl_gamepad.h"
#include "platform/engine/sdl/sdl_view.h"
#include "platform/engine/touch.h"

namespace engine::sdl {

/// What it takes to turn window coordinates into engine points.
struct InputGeometry {
    Size window;  // the window's size in window coordinates (the units of mouse events)
    Size view;    // the engine points the window shows
    Fit fit = Fit::Stretch;  // Keep: the view stands in a field between margins
};

/// A point given as a fraction of the window from its upper-left corner, in
/// engine points (lower-left origin, y up).
Vec2 toEnginePoint(float fractionX, float fractionY, Size view);

/// A point in window coordinates as engine points: on the field, or beyond its edges
/// (a margin) with `onField` false.
Vec2 fieldPoint(float x, float y, const InputGeometry& geometry, bool* onField = nullptr);

/// The engine's name for a key at a place on the keyboard (Key::Unknown for the rest).
Key keyAt(SDL_Scancode scancode);

class InputTranslator {
public:
    /// The engine's event for one SDL event; empty when it means nothing to the
    /// engine, repeats a state already reported, or is a synthesised duplicate.
    std::optional<InputEvent> translate(const SDL_Event& event, const InputGeometry& geometry);

    /// True once the user asked to quit (closing the window).
    bool quitRequested() const { return quit_; }
    bool inBackground() const { return hidden_ || unfocused_ || appAway_; }
    /// Moves the key events kept since the last call to the end of `out`.
    void takeKeys(std::vector<KeyEvent>& out);
    /// True once after F11 or Alt+Enter was pressed.
    bool takeFullscreenToggle() { return std::exchange(fullscreenToggle_, false); }
    /// True once after the window was resized or uncovered.
    bool takeRedrawRequest() { return std::exchange(redraw_, false); }

private:
    std::optional<InputEvent> mouseButton(const SDL_MouseButtonEvent& button, const InputGeometry& geometry);
    std::optional<InputEvent> mouseMotion(const SDL_MouseMotionEvent& motion, const InputGeometry& geometry);
    std::optional<InputEvent> finger(const SDL_TouchFingerEvent& finger, Uint32 type, const InputGeometry& geometry);
    std::optional<InputEvent> windowEvent(const SDL_WindowEvent& window);
    void key(const SDL_KeyboardEvent& key);
    /// Sets one reason for being in the background; the event when the app as a whole
    /// goes to the background or comes back.
    std::optional<InputEvent> setAway(bool& reason, bool away);

    struct Finger {
        SDL_TouchID device;
        SDL_FingerID finger;
        int id;
    };
    int fingerId(const SDL_TouchFingerEvent& finger, bool begin);

    bool mouseDown_ = false;
    bool swallowingClick_ = false;  // a press that brought the focus back, until its release
    Uint32 focusGainedAt_ = 0;      // SDL ticks of the last focus gain (0: none since the last click)
    // Each of these alone puts the app in the background.
    bool hidden_ = false;     // minimised or hidden
    bool unfocused_ = false;  // another window has the focus
    bool appAway_ = false;    // the system sent the whole app to the background
    bool quit_ = false;
    bool fullscreenToggle_ = false;
    bool redraw_ = false;
    std::vector<Finger> fingers_;  // fingers down now, with their touch ids
    std::vector<KeyEvent> keys_;   // key events not yet taken
    Gamepads gamepads_;
};

}  // namespace engine::sdl
