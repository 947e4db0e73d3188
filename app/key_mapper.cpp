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

struct DirectionKey {
    Key key;
    Play_Area::Direction direction;
};

// The keypad by its arrows, and the letters around S on the left hand.
constexpr DirectionKey kDirectionKeys[] = {
    {Key::Keypad8, Play_Area::Top},       {Key::Keypad2, Play_Area::Down},     {Key::Keypad4, Play_Area::Left},
    {Key::Keypad7, Play_Area::Left_up},   {Key::Keypad1, Play_Area::Left_down}, {Key::Keypad6, Play_Area::Right},
    {Key::Keypad9, Play_Area::Right_up},  {Key::Keypad3, Play_Area::Right_down},
    {Key::W, Play_Area::Top},             {Key::X, Play_Area::Down},           {Key::A, Play_Area::Left},
    {Key::Q, Play_Area::Left_up},         {Key::Z, Play_Area::Left_down},      {Key::D, Play_Area::Right},
    {Key::E, Play_Area::Right_up},        {Key::C, Play_Area::Right_down},
    {Key::AimN, Play_Area::Top},          {Key::AimS, Play_Area::Down},        {Key::AimW, Play_Area::Left},
    {Key::AimNW, Play_Area::Left_up},     {Key::AimSW, Play_Area::Left_down},  {Key::AimE, Play_Area::Right},
    {Key::AimNE, Play_Area::Right_up},    {Key::AimSE, Play_Area::Right_down},
};

bool isPauseKey(Key key) { return key == Key::Escape || key == Key::P || key == Key::PadStart; }
bool isChooseKey(Key key) { return key == Key::Enter || key == Key::Space || key == Key::PadA; }
bool isResumeKey(Key key) { return isPauseKey(key) || key == Key::PadB; }

std::optional<Play_Area::Direction> directionOf(Key key) {
    for (const DirectionKey& binding : kDirectionKeys)
        if (binding.key == key) return binding.direction;
    return std::nullopt;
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
