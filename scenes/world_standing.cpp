/*
 * Holds one query for the whole program and turns its answer into the score board's line.
 */
#include "scenes/world_standing.h"

#include <utility>

#include "platform/engine/engine.h"
#include "scenes/play_area/play_area.h"

namespace scenes {

namespace {
WorldStandingQuery& installed() {
    static WorldStandingQuery query;
    return query;
}
}  // namespace

void setWorldStandingQuery(WorldStandingQuery query) { installed() = std::move(query); }

bool worldBoardConfigured() { return static_cast<bool>(installed()); }

// Asks afresh on each call; the test matters because calling an empty std::function throws.
WorldStanding worldStanding() { return installed() ? installed()() : WorldStanding{}; }

std::string worldStandingLine(const WorldStanding& standing) {
    switch (standing.kind) {
        case WorldStanding::Kind::None: return "";
        case WorldStanding::Kind::Checking: return "Checking...";
        case WorldStanding::Kind::Ranked:
            return "World #" + std::to_string(standing.rank) + " of " + std::to_string(standing.of);
    }
    return "";
}

void refreshWorldStanding(engine::Engine& engine) {
    const engine::Scene* scene = engine.runningScene();
    // A failed set-up leaves a scene without children, where front() would be undefined.
    if (!scene || scene->children().empty()) return;
    // The layer is its scene's only child; the cast gives null when that is not a game.
    if (auto* game = dynamic_cast<Play_Area*>(scene->children().front().get())) game->Show_World_Standing();
}

}  // namespace scenes
