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
    long firstFrame_ = 0;      // the session frame of the game's frame 1
    std::uint32_t seed_ = 0;
    std::string text_;         // the game's file so far
    std::vector<std::string> written_;
    std::vector<std::string> problems_;
};

}  // namespace app
