#pragma once
// The game's link to the world board: hears the rounds from the engine (and hands
// them on to the next listener, --record-games), records each game as the server
// re-plays it, takes tickets while the menu or the score board is up, arms the next
// game with the ticket's seed, and tells the score board the verdict through
// scenes/world_standing.h. Pumped once an update by the frame loop.

#include <memory>
#include <string>

#include "app/board/board_client.h"
#include "app/game_recorder.h"
#include "platform/engine/engine.h"

namespace app {

class BoardLink final : public engine::RoundObserver {
public:
    /// Installs the score board's query for as long as it lives. `next` (may be null) hears
    /// every round event after it.
    BoardLink(engine::Engine& engine, std::unique_ptr<board_client::Transport> transport,
              std::unique_ptr<board_client::OutboxStorage> outbox, board_client::Identity identity,
              engine::RoundObserver* next, board_client::Clock& clock = board_client::systemClock());
    ~BoardLink() override;
    BoardLink(const BoardLink&) = delete;
    BoardLink& operator=(const BoardLink&) = delete;

    void roundStarted(long frame, std::uint32_t seed) override;
    void roundInput(long frame, const engine::InputEvent& event) override;
    void roundEnded(long frame, std::string_view result) override;

    /// Before each update: asks for a ticket where a game may start soon, reads the
    /// answers, arms the next game and brings the score board's line up to date.
    void pump();
    /// Pumps until no request is on its way and no verdict is awaited, for at most
    /// `seconds`: a headless run counts in frames, so there the board's answers come in
    /// the frame they are asked in.
    void settle(double seconds);

    const board_client::Client& client() const { return *client_; }
    /// The player's new name, for the games that end from now on (the page's name field).
    void rename(std::string name) { client_->rename(std::move(name)); }

private:
    engine::Engine& engine_;
    std::unique_ptr<board_client::Transport> transport_;  // first made, last gone: its thread ends after the client
    std::unique_ptr<board_client::OutboxStorage> outbox_;
    std::unique_ptr<board_client::Client> client_;
    engine::RoundObserver* next_;
    GameRecording game_;
};

}  // namespace app
