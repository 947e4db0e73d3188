#pragma once
// What the world board says of the game just ended, as the score board asks it. The
// scenes know nothing of the network: the application installs the query while a
// board is configured, and the score board shows one more line only then.

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class Engine;
}

namespace scenes {

struct WorldStanding {
    enum class Kind { None, Checking, Ranked };
    Kind kind = Kind::None;
    std::int64_t rank = 0;
    std::int64_t of = 0;
};

using WorldStandingQuery = std::function<WorldStanding()>;
/// Installs the query (empty: no board, and no line on the score board).
void setWorldStandingQuery(WorldStandingQuery query);
/// True while a query is installed.
bool worldBoardConfigured();
/// The board's word on the last game (None without a board).
WorldStanding worldStanding();
/// The line the score board shows: "Checking...", "World #R of M", or empty.
std::string worldStandingLine(const WorldStanding& standing);
/// Brings the running score board's world line up to date: called every frame while a
/// board is configured, since a paused game runs no timers of its own.
void refreshWorldStanding(engine::Engine& engine);

}  // namespace scenes
