#pragma once
// The keyboard and a gamepad as a player's finger. Each key that means something
// on the running screen becomes a touch of its own that begins where a finger
// would go when the key is pressed and ends there when it is released, so keys
// go through the same dispatch as touches and show in the trace and the --record
// file like them. Which keys mean what is keyBindings(); a gamepad's stick and
// d-pad arrive as its aim keys.
//
// It reads the running scene through its public fields, as the built-in player does.

#include <span>
#include <vector>

#include "app/key_bindings.h"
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
