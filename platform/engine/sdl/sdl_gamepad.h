#pragma once
// Gamepads through SDL's game-controller API, as keys: the A, B and Start buttons,
// and an aim of eight ways made by the left stick (its angle in 45-degree sectors,
// once it is pushed past a dead zone) or the d-pad (two arrows make a diagonal; the
// d-pad wins while held). Each controller has at most one aim; an aim held on two
// controllers is one key, released when the last lets go. Controllers come and go
// while the game runs; one that goes releases everything it held.

#include <SDL.h>

#include <optional>
#include <vector>

#include "platform/engine/key.h"

namespace engine::sdl {

/// How far the stick must lean, as a fraction of its full travel, before it aims.
inline constexpr float kStickDeadZone = 0.35f;

/// The aim of a stick at (x, y), each in -1..1 with y down as SDL reports it; none inside the dead zone.
std::optional<Key> stickAim(float x, float y);

/// The aim of the d-pad's arrows; none when nothing is held or the arrows cancel out.
std::optional<Key> dpadAim(bool up, bool down, bool left, bool right);

class Gamepads {
public:
    Gamepads() = default;
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    /// Takes a controller event (added, removed, axis, button) and appends the key
    /// presses and releases it makes to `out`. False for any other event. Aims wait
    /// for settle, so that a stick reported axis by axis never aims on the way.
    bool handle(const SDL_Event& event, std::vector<KeyEvent>& out);

    /// Appends the aims that changed since the last call (after a batch of events).
    void settle(std::vector<KeyEvent>& out);

    /// How many controllers are open.
    int count() const { return int(pads_.size()); }

private:
    struct Pad {
        SDL_JoystickID id = -1;
        SDL_GameController* controller = nullptr;
        float stickX = 0, stickY = 0;
        bool up = false, down = false, left = false, right = false;
        std::optional<Key> aim;
        bool moved = false;        // the stick or the d-pad changed since the last settle
        std::vector<Key> buttons;  // held buttons that are keys
    };
    Pad* find(SDL_JoystickID id);
    void open(int deviceIndex);
    void close(SDL_JoystickID id, std::vector<KeyEvent>& out);
    void reaim(Pad& pad, std::vector<KeyEvent>& out);
    void press(Key key, std::vector<KeyEvent>& out);
    void release(Key key, std::vector<KeyEvent>& out);

    std::vector<Pad> pads_;
    std::vector<std::pair<Key, int>> holders_;  // each held key and how many controllers hold it
};

}  // namespace engine::sdl
