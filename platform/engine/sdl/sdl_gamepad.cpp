/*
 * Turns SDL controller events into key presses and releases appended to the caller's list. Buttons
 * go out as soon as handle sees them, while stick and d-pad changes are only stored in the pad and
 * marked as moved. A settle after the batch of events is therefore needed: it works out each moved
 * pad's aim afresh and sends the difference. Both paths end in press and release, which share one
 * count of holders per key across the controllers.
 */
#include "platform/engine/sdl/sdl_gamepad.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine/log.h"

namespace engine::sdl {

namespace {

// Counter-clockwise from east, one key per 45-degree sector.
constexpr Key kSectorAims[8] = {Key::AimE, Key::AimNE, Key::AimN, Key::AimNW,
                                Key::AimW, Key::AimSW, Key::AimS, Key::AimSE};

// SDL's axes run from -32768 to 32767, so the lowest value divides to just under -1 and is
// clamped.
float axisFraction(Sint16 value) { return std::clamp(float(value) / 32767.0f, -1.0f, 1.0f); }

std::optional<Key> buttonKey(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return Key::PadA;
        case SDL_CONTROLLER_BUTTON_B: return Key::PadB;
        case SDL_CONTROLLER_BUTTON_START: return Key::PadStart;
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<Key> stickAim(float x, float y) {
    if (std::hypot(x, y) < kStickDeadZone) return std::nullopt;
    // SDL's y grows downwards but the sectors run counter-clockwise with north at 90 degrees, so y
    // is negated.
    const double degrees = std::atan2(-double(y), double(x)) * 180.0 / 3.14159265358979323846;
    // Rounding centres each sector on its direction, 22.5 degrees to either side. The result is -4
    // to 4, and the second modulo lifts negatives: straight down is -90 degrees, -2, then 6, which
    // is AimS.
    const int sector = (int(std::lround(degrees / 45.0)) % 8 + 8) % 8;
    return kSectorAims[sector];
}

std::optional<Key> dpadAim(bool up, bool down, bool left, bool right) {
    const int x = int(right) - int(left);
    const int y = int(up) - int(down);
    if (x == 0 && y == 0) return std::nullopt;
    // Up is positive here, so y is turned back to SDL's sense. Up and right gives (1, -1), 45
    // degrees, AimNE; the length is at least 1, well past the dead zone.
    return stickAim(float(x), float(-y));
}

Gamepads::~Gamepads() {
    for (Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
}

Gamepads::Pad* Gamepads::find(SDL_JoystickID id) {
    auto found = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& pad) { return pad.id == id; });
    return found == pads_.end() ? nullptr : &*found;
}

bool Gamepads::handle(const SDL_Event& event, std::vector<KeyEvent>& out) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            open(event.cdevice.which);  // a device index here, an instance id everywhere else
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            close(event.cdevice.which, out);
            return true;
        case SDL_CONTROLLERAXISMOTION: {
            Pad* pad = find(event.caxis.which);
            // Events from a controller that is not open are still taken, but change nothing.
            if (!pad) return true;
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) pad->stickX = axisFraction(event.caxis.value);
            else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) pad->stickY = axisFraction(event.caxis.value);
            else return true;
            pad->moved = true;
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Pad* pad = find(event.cbutton.which);
            if (!pad) return true;
            const bool held = event.type == SDL_CONTROLLERBUTTONDOWN;
            switch (event.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_DPAD_UP: pad->up = held; break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN: pad->down = held; break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT: pad->left = held; break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: pad->right = held; break;
                default: {
                    const auto key = buttonKey(event.cbutton.button);
                    if (!key) return true;
                    const bool wasHeld = std::find(pad->buttons.begin(), pad->buttons.end(), *key) != pad->buttons.end();
                    // A repeated press or a stray release stops here; otherwise this pad would be
                    // counted twice in holders_, or take away another pad's hold.
                    if (held == wasHeld) return true;
                    if (held) {
                        pad->buttons.push_back(*key);
                        press(*key, out);
                    } else {
                        std::erase(pad->buttons, *key);
                        release(*key, out);
                    }
                    return true;
                }
            }
            pad->moved = true;
            return true;
        }
        default:
            return false;
    }
}

void Gamepads::open(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        problem("gamepad: cannot open controller %d (%s)", deviceIndex, SDL_GetError());
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    // SDL counts the opens of a controller, so the close below gives back just the extra one and
    // the first stays usable.
    if (find(id)) {  // already open: SDL reports controllers present at start-up once more
        SDL_GameControllerClose(controller);
        return;
    }
    const char* name = SDL_GameControllerName(controller);
    log("gamepad: %s connected", name ? name : "a controller");
    Pad pad;
    pad.id = id;
    pad.controller = controller;
    pads_.push_back(pad);
}

void Gamepads::close(SDL_JoystickID id, std::vector<KeyEvent>& out) {
    Pad* pad = find(id);
    if (!pad) return;
    // Whatever it held ends now, as if let go.
    if (pad->aim) release(*pad->aim, out);
    // Going through release keeps a key down while another controller still holds it.
    for (Key key : pad->buttons) release(key, out);
    SDL_GameControllerClose(pad->controller);
    log("gamepad: a controller went away");
    // The erase comes last because it invalidates `pad`, which points into pads_.
    std::erase_if(pads_, [&](const Pad& p) { return p.id == id; });
}

void Gamepads::settle(std::vector<KeyEvent>& out) {
    for (Pad& pad : pads_)
        if (std::exchange(pad.moved, false)) reaim(pad, out);
}

void Gamepads::reaim(Pad& pad, std::vector<KeyEvent>& out) {
    auto aim = dpadAim(pad.up, pad.down, pad.left, pad.right);
    // The stick counts only with no arrow held. Left and right together cancel out to no aim, and
    // the stick does not step in.
    if (!pad.up && !pad.down && !pad.left && !pad.right) aim = stickAim(pad.stickX, pad.stickY);
    if (aim == pad.aim) return;
    // The old aim is let go before the new one is pressed, so this pad never holds two.
    if (pad.aim) release(*pad.aim, out);
    pad.aim = aim;
    if (aim) press(*aim, out);
}

void Gamepads::press(Key key, std::vector<KeyEvent>& out) {
    auto held = std::find_if(holders_.begin(), holders_.end(), [&](const auto& h) { return h.first == key; });
    if (held != holders_.end()) {
        ++held->second;
        return;
    }
    holders_.emplace_back(key, 1);
    out.push_back({key, true});
}

void Gamepads::release(Key key, std::vector<KeyEvent>& out) {
    auto held = std::find_if(holders_.begin(), holders_.end(), [&](const auto& h) { return h.first == key; });
    if (held == holders_.end()) return;
    // With two holders the first release takes the count from 2 to 1 and sends nothing; the second
    // reaches 0 and sends the key up.
    if (--held->second > 0) return;
    holders_.erase(held);
    out.push_back({key, false});
}

}  // namespace engine::sdl
