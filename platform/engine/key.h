#pragma once
// Raw keyboard events as the platform reports them. Keys are named by their
// place on a US keyboard, so the letter keys stay where they are on any layout.
// A gamepad's buttons and its aim (the left stick or the d-pad pointing one of
// eight ways) are keys too, pressed while held. The engine gives them no meaning:
// the application decides what a key does.

namespace engine {

enum class Key {
    Unknown,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    Enter,  // the main Enter key and the keypad's
    Space,
    Escape,
    Tab,
    Backspace,
    Up, Down, Left, Right,
    // A gamepad: its bottom, right and start buttons, and its aim by compass point (up is north).
    PadA, PadB, PadStart,
    AimN, AimNE, AimE, AimSE, AimS, AimSW, AimW, AimNW,
};

/// One press or release of a key. Auto-repeated presses are never reported.
struct KeyEvent {
    Key key = Key::Unknown;
    bool pressed = true;  // false: released
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

}  // namespace engine
