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
