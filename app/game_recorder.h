#pragma once
// --record-games: each game that ends becomes a replay file of its own, written in
// one go when it ends. The file's header names the game's seed and layout; its
// events are the touches and life-cycle events the engine handed the game, counted
// from the game's first frame (frame 1), so it replays straight into the play area.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/replay.h"

namespace app {

/// The header every replay this build writes starts with: version, rules id, size.
engine::ReplayHeader replayHeaderOf(const engine::Engine& engine);

/// One game's replay text, made as the engine hands the game its events: the header,
/// the events counted from the game's frame 1, and a closing result line for people.
class GameRecording {
public:
    void start(const engine::Engine& engine, long frame, std::uint32_t seed);
    void input(long frame, const engine::InputEvent& event);
    /// The whole text, with the result line; the recording starts over empty.
    std::string finish(long frame, std::string_view result);
    std::uint32_t seed() const { return seed_; }

private:
    long firstFrame_ = 0;  // the session frame of the game's frame 1
    std::uint32_t seed_ = 0;
    std::string text_;     // the game's text so far
};

class GameRecorder final : public engine::RoundObserver {
public:
    /// Writes into `folder` (an existing folder); nothing is written before a game ends.
    GameRecorder(engine::Engine& engine, std::string folder);

    void roundStarted(long frame, std::uint32_t seed) override;
    void roundInput(long frame, const engine::InputEvent& event) override;
    void roundEnded(long frame, std::string_view result) override;

    /// The files written so far.
    const std::vector<std::string>& written() const { return written_; }
    /// A file that could not be written, one line each with its path and the reason.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    engine::Engine& engine_;
    std::string folder_;
    GameRecording game_;
    std::vector<std::string> written_;
    std::vector<std::string> problems_;
};

}  // namespace app
