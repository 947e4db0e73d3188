#include "app/key_bindings.h"

namespace app {
namespace {

using engine::Key;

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

// While a recording is watched: space holds it and plays it on, the digits pick its
// speed, R starts it again.
constexpr WatchKeyBinding kWatchKeyBindings[] = {
    {Key::Space, WatchCommand::PauseOrPlay}, {Key::Digit1, WatchCommand::Speed1},
    {Key::Digit2, WatchCommand::Speed2},     {Key::Digit4, WatchCommand::Speed4},
    {Key::R, WatchCommand::Restart},
};

}  // namespace

std::span<const WatchKeyBinding> watchKeyBindings() { return kWatchKeyBindings; }

std::optional<WatchCommand> watchCommandOf(Key key) {
    for (const WatchKeyBinding& binding : kWatchKeyBindings)
        if (binding.key == key) return binding.command;
    return std::nullopt;
}

std::span<const KeyBinding> keyBindings() { return kKeyBindings; }

std::optional<KeyBinding> bindingOf(Key key) {
    for (const KeyBinding& binding : kKeyBindings)
        if (binding.key == key) return binding;
    return std::nullopt;
}

}  // namespace app
