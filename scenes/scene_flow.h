#pragma once
// Where the game goes from scene to scene. The scenes ask for the next one here
// and never make each other, so the main menu and the play area know nothing of
// one another; this is the one place that knows which scene each step runs.

namespace engine {
class Engine;
}

namespace scenes {

/// Runs the main menu as the first scene of a run.
void startWithMenu(engine::Engine& engine);
/// Runs a game as the first scene of a run (the replay of one game).
void startWithGame(engine::Engine& engine);
/// A new game in place of the running scene, faded in over `fadeSeconds` (0: at once).
void goToGame(engine::Engine& engine, double fadeSeconds = 0);
/// A new main menu in place of the running scene, at once.
void goToMenu(engine::Engine& engine);
/// Decodes the main menu's pictures ahead, for a goToMenu to come.
void prepareMenu(engine::Engine& engine);

}  // namespace scenes
