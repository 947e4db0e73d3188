#pragma once
// The keyboard as a player's finger. Each key that means something on the
// running screen becomes a touch of its own that begins where a finger would
// go when the key is pressed and ends there when it is released, so keys go
// through the same dispatch as touches and show in the trace and the --record
// file like them.
//
//   in a game       numeric keypad 8 2 4 7 1 6 9 3, or W X A Q Z D E C, or a
//                   gamepad's aim N S W NW SW E NE SE: touch the zone of Top,
//                   Down, Left, Left_up, Left_down, Right, Right_up, Right_down;
//                   Escape, P or Start: lift a finger on the pause area
//   paused          Escape, P, Start or B: tap resume
//   main menu       Enter, Space or A: tap play
//   score board     Enter, Space or A: tap try again
//
// It reads the running scene through its public fields, as the built-in player does.

#include <span>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/key.h"
#include "platform/engine/touch.h"

namespace app {

/// Touch ids of keys are this plus the key's number: far above the mouse (0) and any finger (1, 2, ...).
inline constexpr int kFirstKeyTouchId = 1000;

class KeyMapper {
public:
    /// Appends the touches that `keys` make, in their order. The engine shows the
    /// state after the previous frame. A press that means nothing now, or that would
    /// be dropped (a fade, the background), makes no touch and its release none either.
    void map(std::span<const engine::KeyEvent> keys, const engine::Engine& engine,
             std::vector<engine::InputEvent>& out);

    /// The touch id of a key's touches.
    static int touchId(engine::Key key) { return kFirstKeyTouchId + int(key); }

private:
    struct Held {
        engine::Key key;
        engine::Vec2 at;  // where its touch began, and will end
    };
    std::vector<Held> held_;
};

}  // namespace app
