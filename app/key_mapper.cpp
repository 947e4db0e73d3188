#include "app/key_mapper.h"

#include <algorithm>
#include <optional>

#include "app/screen.h"
#include "scenes/main_menu/main_screen.h"
#include "scenes/play_area/play_area.h"

namespace app {
namespace {

using engine::Key;
using Kind = engine::InputEvent::Kind;

// Every key that means something, and what: the one list the key mapper, --help, the
// manual page and the README's key table follow. The keypad by its arrows, the letters
// around S on the left hand, and a gamepad's aim; then the keys that pause, resume and
// choose.
constexpr KeyBinding kKeyBindings[] = {
    {Key::Keypad8, KeyAction::Shoot, Play_Area::Top},       {Key::Keypad2, KeyAction::Shoot, Play_Area::Down},
    {Key::Keypad4, KeyAction::Shoot, Play_Area::Left},      {Key::Keypad7, KeyAction::Shoot, Play_Area::Left_up},
    {Key::Keypad1, KeyAction::Shoot, Play_Area::Left_down}, {Key::Keypad6, KeyAction::Shoot, Play_Area::Right},
    {Key::Keypad9, KeyAction::Shoot, Play_Area::Right_up},  {Key::Keypad3, KeyAction::Shoot, Play_Area::Right_down},
    {Key::W, KeyAction::Shoot, Play_Area::Top},             {Key::X, KeyAction::Shoot, Play_Area::Down},
    {Key::A, KeyAction::Shoot, Play_Area::Left},            {Key::Q, KeyAction::Shoot, Play_Area::Left_up},
    {Key::Z, KeyAction::Shoot, Play_Area::Left_down},       {Key::D, KeyAction::Shoot, Play_Area::Right},
    {Key::E, KeyAction::Shoot, Play_Area::Right_up},        {Key::C, KeyAction::Shoot, Play_Area::Right_down},
    {Key::AimN, KeyAction::Shoot, Play_Area::Top},          {Key::AimS, KeyAction::Shoot, Play_Area::Down},
    {Key::AimW, KeyAction::Shoot, Play_Area::Left},         {Key::AimNW, KeyAction::Shoot, Play_Area::Left_up},
    {Key::AimSW, KeyAction::Shoot, Play_Area::Left_down},   {Key::AimE, KeyAction::Shoot, Play_Area::Right},
    {Key::AimNE, KeyAction::Shoot, Play_Area::Right_up},    {Key::AimSE, KeyAction::Shoot, Play_Area::Right_down},
    {Key::Escape, KeyAction::PauseOrResume},                {Key::P, KeyAction::PauseOrResume},
    {Key::PadStart, KeyAction::PauseOrResume},              {Key::PadB, KeyAction::Resume},
    {Key::Enter, KeyAction::Choose},                        {Key::Space, KeyAction::Choose},
    {Key::PadA, KeyAction::Choose},
};

std::optional<KeyBinding> bindingOf(Key key) {
    for (const KeyBinding& binding : kKeyBindings)
        if (binding.key == key) return binding;
    return std::nullopt;
}

bool does(Key key, KeyAction action) {
    const auto binding = bindingOf(key);
    return binding && binding->action == action;
}

bool isPauseKey(Key key) { return does(key, KeyAction::PauseOrResume); }
bool isChooseKey(Key key) { return does(key, KeyAction::Choose); }
bool isResumeKey(Key key) { return isPauseKey(key) || does(key, KeyAction::Resume); }

std::optional<Play_Area::Direction> directionOf(Key key) {
    if (!does(key, KeyAction::Shoot)) return std::nullopt;
    return bindingOf(key)->direction;
}

/// Where a press of `key` touches the running screen, or nothing when it means nothing there.
std::optional<engine::Vec2> aim(Key key, const engine::Engine& engine) {
    const Screen up = screenUp(engine);
    switch (up.kind) {
        case Screen::Kind::None: return std::nullopt;
        case Screen::Kind::Menu:
            if (isChooseKey(key) && up.menu->Play_Btn) return up.menu->Play_Btn->worldPosition();
            return std::nullopt;
        case Screen::Kind::Board:
            if (isChooseKey(key) && up.game->Try_Again_Btn) return up.game->Try_Again_Btn->worldPosition();
            return std::nullopt;
        case Screen::Kind::Paused:
            if (isResumeKey(key) && up.game->Resume_Btn) return up.game->Resume_Btn->worldPosition();
            return std::nullopt;
        case Screen::Kind::Game: break;
    }
    // Paused with no menu up (the game is ending), or leaving the scene: no key means anything.
    const Play_Area& game = *up.game;
    if (!game.Is_In_Play()) return std::nullopt;
    // In play the pause area and the touch zones stand where the game put them.
    if (isPauseKey(key)) return game.Start_Img->worldPosition();
    if (auto direction = directionOf(key)) return game.Killer_4[*direction]->worldPosition();
    return std::nullopt;
}

}  // namespace

std::span<const KeyBinding> keyBindings() { return kKeyBindings; }

void KeyMapper::map(std::span<const engine::KeyEvent> keys, const engine::Engine& engine,
                    std::vector<engine::InputEvent>& out) {
    for (const engine::KeyEvent& event : keys) {
        auto held = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.key == event.key; });
        if (!event.pressed) {
            if (held == held_.end()) continue;
            out.push_back({Kind::Ended, touchId(event.key), held->at});
            held_.erase(held);
            continue;
        }
        if (held != held_.end()) continue;  // pressed again without a release: a repeat
        // The engine drops touches during a fade and in the background; a touch it
        // never saw begin must not end later either.
        if (engine.inTransition() || !engine.isAnimating()) continue;
        if (auto at = aim(event.key, engine)) {
            out.push_back({Kind::Began, touchId(event.key), *at});
            held_.push_back({event.key, *at});
        }
    }
}

}  // namespace app
