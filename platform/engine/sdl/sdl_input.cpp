/*
 * Each SDL event yields at most one touch, background or foreground event, returned at once. Keys,
 * quitting, redraws and full-screen requests instead change members that the caller reads or takes
 * later. Pointer positions pass through fieldPoint or toEnginePoint, and a press is tested against
 * the field before it is recorded, so later moves and releases need only ask whether a touch is
 * held. Three background flags are folded into one state by setAway, and mouse presses consult
 * that state too.
 */
#include "platform/engine/sdl/sdl_input.h"

#include <algorithm>

namespace engine::sdl {

namespace {
// Finger ids start at 1, so 0 never collides with one; fingerId also returns 0 for no finger.
constexpr int kMouseTouchId = 0;
// A press this soon after the window got the focus back is the click that gave it.
constexpr Uint32 kFocusClickMs = 300;

}  // namespace

Vec2 fieldPoint(float x, float y, const InputGeometry& g, bool* onField) {
    // Set first, so that the early returns for an empty window and for Stretch report a point on
    // the field.
    if (onField) *onField = true;
    if (g.window.width <= 0 || g.window.height <= 0) return {};
    if (g.fit == Fit::Stretch) return toEnginePoint(x / g.window.width, y / g.window.height, g.view);
    const SDL_FRect field = fieldOn(g.fit, g.view, g.window);
    // A point outside is still mapped, not clamped: with field.x 100 and field.w 800, x = 60 gives
    // fx = -0.05, and onField becomes false.
    const float fx = (x - field.x) / field.w, fy = (y - field.y) / field.h;
    if (onField) *onField = fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1;
    return toEnginePoint(fx, fy, g.view);
}

Vec2 toEnginePoint(float fractionX, float fractionY, Size view) {
    // For a 480 x 320 view, the fractions (0.25, 0.25) give (120, 240): y is measured from the
    // bottom.
    return {fractionX * view.width, (1.0f - fractionY) * view.height};
}

std::optional<InputEvent> InputTranslator::translate(const SDL_Event& event, const InputGeometry& geometry) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return mouseButton(event.button, geometry);
        case SDL_MOUSEMOTION:
            return mouseMotion(event.motion, geometry);
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            return finger(event.tfinger, event.type, geometry);
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key(event.key);
            return std::nullopt;
        case SDL_WINDOWEVENT:
            return windowEvent(event.window);
        case SDL_APP_WILLENTERBACKGROUND:
            return setAway(appAway_, true);
        case SDL_APP_DIDENTERFOREGROUND:
            return setAway(appAway_, false);
        case SDL_QUIT:
            quit_ = true;
            return std::nullopt;
        default:
            // The gamepads get the same queue that key() fills, so takeKeys hands out both
            // together.
            gamepads_.handle(event, keys_);
            return std::nullopt;
    }
}

std::optional<InputEvent> InputTranslator::mouseButton(const SDL_MouseButtonEvent& button, const InputGeometry& geometry) {
    if (button.which == SDL_TOUCH_MOUSEID || button.button != SDL_BUTTON_LEFT) return std::nullopt;
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    // mouseDown_ stays false for the whole swallowed click, so moves during it are dropped as
    // well; the release ends the swallowing and is itself not reported.
    if (swallowingClick_) {
        if (!down) swallowingClick_ = false;
        return std::nullopt;
    }
    if (down && !mouseDown_) {
        // A click on a window in the background, or the one that just focused it, only brings it forward.
        const bool focusingClick = focusGainedAt_ != 0 && button.timestamp - focusGainedAt_ < kFocusClickMs;
        // The tick difference is unsigned, so it survives the counter wrapping round. Focus gained
        // at 5000 swallows a press at 5200, but not one at 5300.
        if (inBackground() || focusingClick) {
            swallowingClick_ = true;
            // One focus gain swallows one click at most: the second press of a quick double click
            // gets through once the window has the focus.
            focusGainedAt_ = 0;
            return std::nullopt;
        }
    }
    if (down == mouseDown_) return std::nullopt;  // a press or release we already reported
    bool onField = true;
    const Vec2 point = fieldPoint(float(button.x), float(button.y), geometry, &onField);
    // Returning before mouseDown_ is set is what silences the rest of a margin press. A release
    // off the field still passes, so a drag that leaves the field gets its end.
    if (down && !onField) return std::nullopt;
    mouseDown_ = down;
    return InputEvent{down ? InputEvent::Kind::Began : InputEvent::Kind::Ended, kMouseTouchId, point};
}

std::optional<InputEvent> InputTranslator::mouseMotion(const SDL_MouseMotionEvent& motion, const InputGeometry& geometry) {
    if (motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return std::nullopt;
    // No onField is asked for: a held drag goes on reporting points beyond the field's edges.
    return InputEvent{InputEvent::Kind::Moved, kMouseTouchId, fieldPoint(float(motion.x), float(motion.y), geometry)};
}

// Looks a finger up by device and finger id together, and adds it only when `begin` is set;
// otherwise an unknown finger gives 0.
int InputTranslator::fingerId(const SDL_TouchFingerEvent& f, bool begin) {
    auto known = std::find_if(fingers_.begin(), fingers_.end(),
                              [&](const Finger& k) { return k.device == f.touchId && k.finger == f.fingerId; });
    if (known != fingers_.end()) return known->id;
    if (!begin) return 0;
    // The smallest id no finger holds now, so ids stay small and stable while held.
    int id = 1;
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& k) { return k.id == id; })) ++id;
    // With 1, 2 and 3 held, lifting 2 makes the next finger 2 again.
    fingers_.push_back({f.touchId, f.fingerId, id});
    return id;
}

std::optional<InputEvent> InputTranslator::finger(const SDL_TouchFingerEvent& f, Uint32 type, const InputGeometry& geometry) {
    if (f.touchId == SDL_MOUSE_TOUCHID) return std::nullopt;
    bool onField = true;
    // SDL gives finger positions as fractions of the window, so Keep scales them to window units
    // for fieldPoint, while Stretch or an empty window uses them directly.
    const Vec2 point = geometry.fit == Fit::Keep && geometry.window.width > 0 && geometry.window.height > 0
                           ? fieldPoint(f.x * geometry.window.width, f.y * geometry.window.height, geometry, &onField)
                           : toEnginePoint(f.x, f.y, geometry.view);
    // This must come before fingerId, which would otherwise record the finger and let its later
    // events through.
    if (type == SDL_FINGERDOWN && !onField) return std::nullopt;  // a finger in a margin is never seen
    const int id = fingerId(f, type == SDL_FINGERDOWN);
    if (id == 0) return std::nullopt;  // a finger we never saw go down
    switch (type) {
        case SDL_FINGERDOWN:
            return InputEvent{InputEvent::Kind::Began, id, point};
        case SDL_FINGERMOTION:
            return InputEvent{InputEvent::Kind::Moved, id, point};
        // Only SDL_FINGERUP gets here, as translate passes on just three types. Erasing the finger
        // frees its id for the next one.
        default:
            std::erase_if(fingers_, [&](const Finger& k) { return k.id == id; });
            return InputEvent{InputEvent::Kind::Ended, id, point};
    }
}

Key keyAt(SDL_Scancode scancode) {
    // The range mappings rely on Key listing its letters and digits in SDL's order without gaps: C
    // is two past A in both.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return Key(int(Key::A) + (scancode - SDL_SCANCODE_A));
    // SDL numbers the digit rows 1..9 then 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return Key(int(Key::Digit1) + (scancode - SDL_SCANCODE_1));
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return Key(int(Key::Keypad1) + (scancode - SDL_SCANCODE_KP_1));
    switch (scancode) {
        case SDL_SCANCODE_0: return Key::Digit0;
        case SDL_SCANCODE_KP_0: return Key::Keypad0;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_RETURN2:
        case SDL_SCANCODE_KP_ENTER: return Key::Enter;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        default: return Key::Unknown;
    }
}

void InputTranslator::key(const SDL_KeyboardEvent& key) {
    // A held key thus leaves one press and one release in the queue.
    if (key.repeat != 0) return;
    const bool pressed = key.type == SDL_KEYDOWN;
    const SDL_Scancode code = key.keysym.scancode;
    const bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
    if (code == SDL_SCANCODE_F11 || (enter && (key.keysym.mod & KMOD_ALT))) {
        // A flag, not a count: two presses before it is taken ask for one toggle. Returning on the
        // release too keeps F11 out of keys_ altogether.
        if (pressed) fullscreenToggle_ = true;
        return;
    }
    const Key named = keyAt(code);
    if (named != Key::Unknown) keys_.push_back({named, pressed});
}

void InputTranslator::takeKeys(std::vector<KeyEvent>& out) {
    // Settling is given keys_, so it runs before the copy and the clearing.
    gamepads_.settle(keys_);
    out.insert(out.end(), keys_.begin(), keys_.end());
    keys_.clear();
}

std::optional<InputEvent> InputTranslator::windowEvent(const SDL_WindowEvent& window) {
    switch (window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
            redraw_ = true;
            return std::nullopt;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            return setAway(hidden_, true);
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            return setAway(hidden_, false);
        case SDL_WINDOWEVENT_FOCUS_LOST:
            return setAway(unfocused_, true);
        // Zero means no focus gain is pending, so a timestamp of 0 is stored as 1.
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // A window manager that focuses on a click hands the click on just after the focus.
            focusGainedAt_ = window.timestamp ? window.timestamp : 1;
            return setAway(unfocused_, false);
        default:
            return std::nullopt;
    }
}

// Compares the combined state before and after changing one flag, so overlapping reasons give one
// event. Minimising and then losing the focus sends Background once; restoring sends nothing until
// the focus returns, which sends Foreground.
std::optional<InputEvent> InputTranslator::setAway(bool& reason, bool away) {
    const bool wasBackground = inBackground();
    reason = away;
    if (inBackground() == wasBackground) return std::nullopt;
    return InputEvent{wasBackground ? InputEvent::Kind::Foreground : InputEvent::Kind::Background, 0, {}};
}

}  // namespace engine::sdl
