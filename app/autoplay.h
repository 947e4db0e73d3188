#pragma once
// The built-in player: in the main menu it taps play; in a game it taps the zone
// of a direction whose robber has stood there for a while; on the score board it
// taps try again. It reads only what a player could see (the presence markers and
// the menus) and touches through the same dispatch a finger uses.

#include "app/input_source.h"

namespace app {

class Autoplay final : public InputSource {
public:
    /// reactionMs: how long a robber must have stood before the player shoots it.
    explicit Autoplay(int reactionMs = 250);
    void collect(long frame, engine::Engine& engine, std::vector<engine::InputEvent>& out) override;

private:
    int reactionFrames_;
    long standingSince_[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    long nextTapFrame_ = 0;
    bool fingerDown_ = false;
};

}  // namespace app
