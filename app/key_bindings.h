#pragma once
// Which keys mean something, and what: the one table the key mapper, --help, the manual
// page and the README's key table follow. A gamepad's stick and d-pad arrive as its aim
// keys.

#include <optional>
#include <span>

#include "app/watch.h"
#include "platform/engine/key.h"
#include "scenes/play_area/play_area.h"

namespace app {

/// What a key does on the screen where it means something.
enum class KeyAction {
    Shoot,          // in a game: touch the zone of its direction
    PauseOrResume,  // in a game: lift a finger on the pause area; paused: tap resume
    Resume,         // paused: tap resume
    Choose,         // main menu: tap play; score board: tap try again
};

struct KeyBinding {
    engine::Key key;
    KeyAction action;
    Play_Area::Direction direction = Play_Area::Top;  // the zone a Shoot key touches
};

/// Every key that means something, each once.
std::span<const KeyBinding> keyBindings();

/// What `key` does, or nothing when it means nothing.
std::optional<KeyBinding> bindingOf(engine::Key key);

/// A key while a recording is watched (--watch), where the game's keys mean nothing.
struct WatchKeyBinding {
    engine::Key key;
    WatchCommand command;
};

/// Every watch key, each once.
std::span<const WatchKeyBinding> watchKeyBindings();

/// What `key` does to a showing, or nothing.
std::optional<WatchCommand> watchCommandOf(engine::Key key);

}  // namespace app
