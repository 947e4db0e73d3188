#pragma once
// Which screen is up: the one reading of the running scene that the built-in
// player, the keys, the monkey and the benchmark act on.

namespace engine {
class Engine;
class Node;
}  // namespace engine
class MainScreen;
class Play_Area;

namespace app {

struct Screen {
    enum class Kind { None, Menu, Game, Paused, Board };
    Kind kind = Kind::None;
    const engine::Node* layer = nullptr;  // the running scene's layer, whatever it is
    const MainScreen* menu = nullptr;     // on Menu
    const Play_Area* game = nullptr;      // on Game, Paused and Board
};

/// The running scene's layer as a player sees it: the main menu; in a game, its
/// phase (the game itself, the pause menu or the score board, as Play_Area::Game_Phase
/// tells); None for a scene without either layer.
Screen screenUp(const engine::Engine& engine);

}  // namespace app
