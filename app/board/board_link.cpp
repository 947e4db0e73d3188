/*
 * Passes the engine's round events to the game recording and the board client, then to the next
 * observer, and carries the client's results back to the engine and the score board. Events only
 * change the client's state; pump() is where answers are read, a ticket's seed reaches the engine
 * and the displayed standing is refreshed. The client borrows the transport and the outbox, and
 * the scenes' query borrows this object, so construction and teardown order matter.
 */
#include "app/board/board_link.h"

#include <chrono>
#include <thread>

#include "app/screen.h"
#include "platform/engine/log.h"
#include "scenes/rules.h"
#include "scenes/world_standing.h"

namespace app {

namespace {

scenes::WorldStanding sceneStanding(const board_client::Standing& standing) {
    using Kind = board_client::Standing::Kind;
    scenes::WorldStanding out;
    out.kind = standing.kind == Kind::Ranked     ? scenes::WorldStanding::Kind::Ranked
               : standing.kind == Kind::Checking ? scenes::WorldStanding::Kind::Checking
                                                 : scenes::WorldStanding::Kind::None;
    out.rank = standing.rank;
    out.of = standing.of;
    return out;
}

/// The score: the first field of a result record.
std::int64_t scoreOf(std::string_view result) {
    std::int64_t score = 0;
    for (const char c : result) {
        // Stops at the first character that is not a digit: "1250 7" builds 1, 12, 125, 1250 and
        // ends at the space. An empty record gives 0.
        if (c < '0' || c > '9') break;
        score = score * 10 + (c - '0');
    }
    return score;
}

}  // namespace

BoardLink::BoardLink(engine::Engine& engine, std::unique_ptr<board_client::Transport> transport,
                     std::unique_ptr<board_client::OutboxStorage> outbox, board_client::Identity identity,
                     engine::RoundObserver* next, board_client::Clock& clock)
    : engine_(engine), transport_(std::move(transport)), outbox_(std::move(outbox)), next_(next) {
    client_ = std::make_unique<board_client::Client>(*transport_, *outbox_, clock, std::move(identity),
                                                     std::string(scenes::kRulesId),
                                                     [](const std::string& line) { engine::log("%s", line.c_str()); });
    scenes::setWorldStandingQuery([this] { return sceneStanding(client_->standing()); });
}

// The query captures `this`, so it is taken back before client_ is destroyed; otherwise the score
// board could call into a dead object.
BoardLink::~BoardLink() { scenes::setWorldStandingQuery({}); }

void BoardLink::roundStarted(long frame, std::uint32_t seed) {
    game_.start(engine_, frame, seed);
    client_->gameStarted(seed);
    if (next_) next_->roundStarted(frame, seed);
}

void BoardLink::roundInput(long frame, const engine::InputEvent& event) {
    game_.input(frame, event);
    if (next_) next_->roundInput(frame, event);
}

void BoardLink::roundEnded(long frame, std::string_view result) {
    // finish() runs as an argument, so the recording is closed with its result before the client
    // sees it. This happens for every game; the client decides whether it was a ticket's.
    client_->gameEnded(scoreOf(result), game_.finish(frame, result));
    if (next_) next_->roundEnded(frame, result);
}

void BoardLink::pump() {
    const Screen::Kind up = screenUp(engine_).kind;
    if (up == Screen::Kind::Menu || up == Screen::Kind::Board) client_->wantTicket();
    client_->pump();
    // Asked after the client's pump, so a ticket read in this update arms the next game at once.
    // The seed is handed out a single time and must be passed on here.
    if (const auto seed = client_->seedToArm()) engine_.setNextRoundSeed(*seed);
    scenes::refreshWorldStanding(engine_);
}

void BoardLink::settle(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Pumped once before busy() is asked, since due requests are sent from pump(); even with zero
    // seconds one pump takes place.
    pump();
    while (client_->busy() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pump();
    }
}

}  // namespace app
