#pragma once
// The built-in player: in the main menu it taps play; in a game it taps the zone
// of a direction whose robber has stood there for a while; on the score board it
// taps try again. It reads only the game's public fields (the presence markers,
// the zones and the menus) and touches through the same dispatch a finger uses.
//
// It plays like a person with one finger: it needs its reaction time (and a little
// more now and then) before it shoots, it cannot tap faster than a hand can, and
// once in a while its finger slips onto another zone. Its own random source is
// seeded on its own, so it never draws from the game's: a recorded run replays
// identically without it. Given the game's seed a run is always the same.

#include <cstdint>
#include <random>

#include "app/input_source.h"
#include "app/screen.h"

namespace engine {
class Node;
}
class Play_Area;

namespace app {

class Autoplay final : public InputSource {
public:
    /// reactionMs: how long a robber must have stood before the player shoots it.
    explicit Autoplay(int reactionMs = 250, std::uint32_t seed = 1);
    void collect(long frame, engine::Engine& engine, std::vector<engine::InputEvent>& out) override;

private:
    void play(long frame, const Play_Area& game, std::vector<engine::InputEvent>& out);
    void tap(long frame, engine::Vec2 at, std::vector<engine::InputEvent>& out);

    int reactionFrames_;
    std::mt19937 random_;
    const engine::Node* layer_ = nullptr;  // the layer last seen, to notice a new scene
    Screen::Kind screen_ = Screen::Kind::None;
    long screenSince_ = 0;                  // frame the current screen was first seen
    long standingSince_[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    long reactionFor_[8] = {};              // frames this robber needs before it is shot
    long nextTapFrame_ = 0;
    bool fingerDown_ = false;
    long liftFrame_ = 0;
    engine::Vec2 fingerAt_;
};

}  // namespace app
