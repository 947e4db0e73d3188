#pragma once
// The monkey: random input through the same dispatch a finger uses, to shake out
// crashes and stuck states. One to three fingers at once; taps, long holds and
// moves; touches that end, that are cancelled and that are simply never finished;
// the app sent to the background and brought back at random moments. Where it
// touches is biased toward what the running scene offers: the eight touch zones
// and the pause area of a game, every button of the menu, the pause menu and the
// score board, read from the scene's nodes as a player would see them. Now and
// then it rests long enough for the robbers to strike.
//
// It draws only from its own random source, so a seed (with the game's seed)
// always gives the same run.

#include <array>
#include <cstdint>
#include <optional>
#include <random>

#include "app/input_source.h"
#include "app/screen.h"

namespace engine {
class Node;
}

namespace app {

class Monkey final : public InputSource {
public:
    /// What the monkey has done and seen so far.
    struct Counts {
        long frames = 0;       // frames it was asked about
        long began = 0;        // touches begun
        long moved = 0;
        long ended = 0;
        long cancelled = 0;
        long abandoned = 0;    // touches it never finished
        long backgrounds = 0;  // times it sent the app to the background
        long menuFrames = 0, gameFrames = 0, pausedFrames = 0, boardFrames = 0;
    };

    /// How well it plays one game, in percent of its touches in play: how many go
    /// astray (to the pause area or anywhere), how many of the rest go to a robber
    /// that stands there when one does, and how many to a zone when none does;
    /// and how often it rests (one frame in restChance).
    struct Skill {
        unsigned strayPercent;
        unsigned aimPercent;
        unsigned emptyZonePercent;
        unsigned restChance;
    };

    explicit Monkey(std::uint32_t seed);
    void collect(long frame, engine::Engine& engine, std::vector<engine::InputEvent>& out) override;
    /// The monkey never runs out of input: a run ends at --frames or when the window closes.
    bool pending(long /*frame*/) const override { return true; }

    const Counts& counts() const { return counts_; }

    /// The most fingers it holds down at once.
    static constexpr int kMaxFingers = 3;

private:
    struct Finger {
        bool down = false;
        int id = 0;
        engine::Vec2 at;
        long liftFrame = 0;
        bool wanders = false;  // moves about while held
    };

    void lifecycle(long frame, std::vector<engine::InputEvent>& out);
    void moveAndLift(long frame, const engine::Engine& engine, const Screen& screen,
                     std::vector<engine::InputEvent>& out);
    void press(long frame, const engine::Engine& engine, const Screen& screen, std::vector<engine::InputEvent>& out);
    void lift(Finger& finger, std::vector<engine::InputEvent>& out);
    /// A point to touch on this screen: on a target of the scene most of the time.
    /// Nothing when there is nothing worth touching in a game just now.
    std::optional<engine::Vec2> pickPoint(const engine::Engine& engine, const Screen& screen);
    engine::Vec2 pointIn(const engine::Node& node);
    engine::Vec2 anywhere(const engine::Engine& engine);
    /// A point of the field outside every zone and the pause area (or anywhere, after a few tries).
    engine::Vec2 emptyGround(const engine::Engine& engine, const Play_Area& game);
    int freeId() const;

    /// A whole number in [0, n).
    unsigned below(unsigned n) { return n == 0 ? 0 : unsigned(random_() % n); }
    /// True with a chance of one in n.
    bool oneIn(unsigned n) { return below(n) == 0; }

    std::mt19937 random_;
    Counts counts_;
    std::array<Finger, kMaxFingers> fingers_{};
    Screen::Kind screen_ = Screen::Kind::None;  // the screen last seen
    Skill skill_{};
    bool background_ = false;
    long foregroundFrame_ = 0;  // while in the background: when to come back
    long restUntil_ = 0;        // no new touch before this frame
};

}  // namespace app
