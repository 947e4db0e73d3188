// The world board's session on a transport the test answers by hand and clocks it
// moves itself: what is sent, what is kept, what is dropped, and when it is tried again.

#include "app/board/board_client.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace {

using board_client::Answer;
using board_client::Client;
using board_client::Request;
using board_client::Standing;
using nlohmann::json;

// The rules name the client is started with and ticketAnswer() gives by default, so a ticket
// passes the rules check unless a test names other rules.
constexpr const char* kRules = "rules-1";
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
// Where HandClock's wall time starts. Expiries are written relative to it, so no test depends on
// the real date.
constexpr std::int64_t kNow = 1'800'000'000;

/// Requests held until the test answers them.
class HandTransport final : public board_client::Transport {
public:
    // The request stays together with its callback, so a test can look at what was sent before it
    // decides how, or whether, to answer.
    struct Sent {
        Request request;
        Done done;
    };
    // Only queues: the callback does not run inside send(), so a request stays open across as many
    // pumps and clock moves as a test wants.
    void send(Request request, Done done) override { sent.push_back({std::move(request), std::move(done)}); }
    /// Answers the oldest request still open and returns it.
    Request answer(int status, const json& body = json::object(), int retryAfter = -1) {
        EXPECT_FALSE(sent.empty());
        // Moved out and erased before the callback runs, so a callback that sends again would add
        // to a list that no longer holds the answered request.
        Sent next = std::move(sent.front());
        sent.erase(sent.begin());
        Answer answer;
        answer.status = status;
        answer.body = body.dump();
        // -1, the default, stands for an answer that names no wait of its own; the 429 row below
        // passes 30.
        answer.retryAfterSeconds = retryAfter;
        next.done(answer);
        return next.request;
    }
    std::vector<Sent> sent;
};

// Two times that tests can move together with advance() or apart by setting a field: retry waits
// are tested by moving both, a ticket's expiry by pushing `wall` alone.
class HandClock final : public board_client::Clock {
public:
    double steadySeconds() const override { return steady; }
    std::int64_t wallSeconds() const override { return wall; }
    void advance(double seconds) {
        steady += seconds;
        // The cast drops the fraction, so steps below one second move only the steady time: four
        // calls of advance(0.25) add 1.0 to `steady` and 0 to `wall`.
        wall += std::int64_t(seconds);
    }
    double steady = 1000;
    std::int64_t wall = kNow;
};

// Each write replaces the whole content. The fixture hands the same object to every client that
// start() makes, which is how games pass from one run to the next.
class MemoryOutbox final : public board_client::OutboxStorage {
public:
    std::optional<std::string> read() override { return bytes; }
    bool write(const std::string& written) override {
        bytes = written;
        return true;
    }
    // Empty until the first write, as on a machine where no outbox was ever saved; tests also set
    // it directly to plant damaged content.
    std::optional<std::string> bytes;
};

// Pads the number to the 32 hex digits of a ticket id: 1 becomes 31 zeros and a 1. The buffer's
// 33rd byte is for the terminating null.
std::string ticketId(int n) {
    char id[33];
    std::snprintf(id, sizeof id, "%032x", n);
    return id;
}

// The default expiry is a full day away, well outside the one-hour margin within which a held
// ticket is replaced.
json ticketAnswer(int n, std::uint32_t seed, std::int64_t expires = kNow + 24 * 3600, const char* rules = kRules) {
    return {{"ticket", ticketId(n)}, {"seed", seed}, {"rules", rules}, {"expires_at", expires}};
}

json accepted(std::int64_t rank, std::int64_t of) {
    return {{"id", 7}, {"status", "accepted"}, {"score", 25}, {"rank", rank}, {"of", of}, {"best", 25}};
}

class BoardClient : public ::testing::Test {
protected:
    // Every client made here shares the fixture's transport, outbox, clock and log, so a second
    // call acts as a restart of the app: it reads what the first client saved.
    std::unique_ptr<Client> start(board_client::Limits limits = {}) {
        return std::make_unique<Client>(transport, outbox, clock, board_client::Identity{kKey, "Ada"}, kRules,
                                        [this](const std::string& line) { log.push_back(line); }, limits, 1);
    }
    /// Takes ticket `n` on `seed` at the menu and plays one game on it to `score`.
    void playTicketGame(Client& client, int n, std::uint32_t seed, std::int64_t score) {
        // Needs a transport with no open request, because answer() takes the oldest one; the path
        // check below catches a leftover. A failed ASSERT leaves only this helper, and the calling
        // test goes on.
        client.wantTicket();
        ASSERT_EQ(transport.answer(201, ticketAnswer(n, seed)).path, "/v1/tickets");
        // The tests pump after each answer before they look at what the client made of it.
        client.pump();
        ASSERT_EQ(client.seedToArm(), seed);
        client.gameStarted(seed);
        // The game's number is in the recording, so one game's submission can be told from
        // another's.
        client.gameEnded(score, "recording of game " + std::to_string(n) + "\n");
        // Gives the client its turn to submit the game. After an earlier failure the retry wait
        // can still hold it back, so callers cannot count on an open request here.
        client.pump();
    }

    HandTransport transport;
    HandClock clock;
    MemoryOutbox outbox;
    std::vector<std::string> log;
};

TEST_F(BoardClient, ATicketsGameIsSentWithEverythingTheBoardChecksAndItsRankIsTheStanding) {
    auto client = start();
    playTicketGame(*client, 1, 4242, 25);
    EXPECT_EQ(client->standing().kind, Standing::Kind::Checking);
    ASSERT_EQ(transport.sent.size(), 1u);
    // Refers into the transport's list, and answer() erases that entry, so every check on the
    // request has to come before the answer below.
    const Request& sent = transport.sent.front().request;
    EXPECT_EQ(sent.method, Request::Method::Post);
    EXPECT_EQ(sent.path, "/v1/scores");
    // Compared as parsed JSON, so the order of the keys does not matter, while a missing or an
    // extra field fails.
    EXPECT_EQ(json::parse(sent.body), (json{{"ticket", ticketId(1)}, {"name", "Ada"}, {"player_key", kKey},
                                            {"rules", kRules}, {"score", 25}, {"replay", "recording of game 1\n"}}));
    EXPECT_EQ(client->queued(), 1u);
    EXPECT_NE(outbox.bytes->find(ticketId(1)), std::string::npos) << "kept before it is sent";

    transport.answer(200, accepted(3, 9));
    client->pump();
    const Standing standing = client->standing();
    EXPECT_EQ(standing.kind, Standing::Kind::Ranked);
    EXPECT_EQ(standing.rank, 3);
    EXPECT_EQ(standing.of, 9);
    EXPECT_EQ(client->queued(), 0u);
    EXPECT_EQ(outbox.bytes->find(ticketId(1)), std::string::npos);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(client->busy());
}

TEST_F(BoardClient, AGameWithoutATicketIsNeitherSentNorShown) {
    auto client = start();
    client->gameStarted(99);  // no ticket came: played as any other game
    client->gameEnded(40, "a game\n");
    client->pump();
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_EQ(client->standing().kind, Standing::Kind::None);

    // A ticket that came but was not armed before the game started is not that game's either.
    client->wantTicket();
    transport.answer(201, ticketAnswer(1, 5));
    client->pump();
    // The ticket's seed is 5 and seedToArm() was not called, so a game on seed 6 must not be taken
    // for the ticket's.
    client->gameStarted(6);
    client->gameEnded(10, "another\n");
    client->pump();
    EXPECT_TRUE(transport.sent.empty());
}

TEST_F(BoardClient, ATicketIsArmedOnceSpentByTheNextGameAndAskedForOnlyWhenNoneIsHeld) {
    auto client = start();
    client->wantTicket();
    client->wantTicket();  // one ask at a time
    ASSERT_EQ(transport.sent.size(), 1u);
    transport.answer(201, ticketAnswer(1, 77));
    client->pump();
    client->wantTicket();  // one is held
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_EQ(client->seedToArm(), 77u);
    // The seed is handed out once per ticket; a second call gives nothing even though the game has
    // not started yet.
    EXPECT_EQ(client->seedToArm(), std::nullopt);
    client->gameStarted(77);
    client->wantTicket();  // spent: the next game needs another
    EXPECT_EQ(transport.sent.size(), 1u);
}

TEST_F(BoardClient, ATicketCloseToItsExpiryIsReplacedBeforeAGameIsPlayedOnIt) {
    auto client = start();
    client->wantTicket();
    transport.answer(201, ticketAnswer(1, 77, kNow + 1800));  // within the hour's margin
    client->pump();
    // answer() took the first ask out of the list, so the one request counted below is a new ask:
    // 1800 seconds left is less than the margin of 3600.
    client->wantTicket();
    EXPECT_EQ(transport.sent.size(), 1u);
}

TEST_F(BoardClient, ABadTicketAnswerGivesNoTicketAndTheNextAskWaits) {
    // In order: not an object, an id that is not 32 hex digits, a negative seed, a seed of 2^32
    // (one more than 32 bits hold), a seed given as text, and no rules at all.
    const json bad[] = {
        json::array(),
        {{"ticket", "xyz"}, {"seed", 1}, {"rules", kRules}, {"expires_at", kNow + 86400}},
        {{"ticket", ticketId(1)}, {"seed", -1}, {"rules", kRules}, {"expires_at", kNow + 86400}},
        {{"ticket", ticketId(1)}, {"seed", 4294967296LL}, {"rules", kRules}, {"expires_at", kNow + 86400}},
        {{"ticket", ticketId(1)}, {"seed", "1"}, {"rules", kRules}, {"expires_at", kNow + 86400}},
        {{"ticket", ticketId(1)}, {"seed", 1}, {"expires_at", kNow + 86400}},
    };
    for (const json& body : bad) {
        SCOPED_TRACE(body.dump());
        // A new transport and client for each row, so the wait that one bad answer starts cannot
        // hold back the first ask of the next row.
        HandTransport fresh;
        Client client(fresh, outbox, clock, {kKey, "Ada"}, kRules, [](const std::string&) {});
        client.wantTicket();
        fresh.answer(201, body);
        client.pump();
        EXPECT_EQ(client.seedToArm(), std::nullopt);
        client.wantTicket();
        EXPECT_TRUE(fresh.sent.empty()) << "asked again at once";
        clock.advance(5);
        client.wantTicket();
        EXPECT_EQ(fresh.sent.size(), 1u);
    }
}

TEST_F(BoardClient, ABoardOfOtherRulesIsSaidOnceAndNeverAskedAgain) {
    auto client = start();
    client->wantTicket();
    transport.answer(201, ticketAnswer(1, 5, kNow + 86400, "rules-2"));
    client->pump();
    EXPECT_EQ(client->seedToArm(), std::nullopt);
    // Far longer than the 5 seconds after which a bad answer is asked about again, so the silence
    // that follows is not just a retry wait.
    clock.advance(3600);
    client->wantTicket();
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_EQ(log.size(), 1u);
}

// What each answer to a submission does with the game.
TEST_F(BoardClient, ARefusalDropsTheGameWithOneLineAndEverythingElseKeepsItForLater) {
    // One answer to a submission and what must follow. `earliest` is the lower end of the jittered
    // wait, or the server's own retryAfter where it gives one.
    struct Row {
        int status;
        int retryAfter;
        bool kept;
        Standing::Kind shown;
        double earliest;  // seconds before it is tried again (kept only)
    };
    // No answer (0), the 5xx answers and 429 may pass with time, so the game is kept; the other
    // 4xx answers refuse this very game, so it is dropped.
    const Row rows[] = {
        {0, -1, true, Standing::Kind::None, 1},  // no server: nothing is shown, the player is not told off
        {500, -1, true, Standing::Kind::Checking, 1},
        {503, -1, true, Standing::Kind::Checking, 1},
        {429, 30, true, Standing::Kind::Checking, 30},
        {400, -1, false, Standing::Kind::None, 0},
        {404, -1, false, Standing::Kind::None, 0},
        {409, -1, false, Standing::Kind::None, 0},
        {410, -1, false, Standing::Kind::None, 0},
        {413, -1, false, Standing::Kind::None, 0},
        {422, -1, false, Standing::Kind::None, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("status " + std::to_string(row.status));
        // A kept row leaves its resent request in the transport and its game in the outbox.
        // Without these resets the next row would answer the old request and start with the old
        // game.
        transport.sent.clear();
        log.clear();
        outbox.bytes.reset();
        clock = HandClock();
        auto client = start();
        playTicketGame(*client, 1, 11, 25);
        transport.answer(row.status, {{"error", "because"}}, row.retryAfter);
        client->pump();
        EXPECT_EQ(client->queued(), row.kept ? 1u : 0u);
        EXPECT_EQ(client->standing().kind, row.shown);
        EXPECT_EQ(log.size(), row.kept ? 0u : 1u);
        if (!row.kept) {
            EXPECT_NE(log.at(0).find("because"), std::string::npos) << log.at(0);
            clock.advance(24 * 3600);
            client->pump();
            EXPECT_TRUE(transport.sent.empty()) << "a refused game is never sent again";
            continue;
        }
        // Stops just short of the earliest moment, at 0.99 s for most kept rows and 29.99 s for
        // the 429.
        clock.advance(row.earliest - 0.01);
        client->pump();
        EXPECT_TRUE(transport.sent.empty()) << "tried again too soon";
        // Goes on past the latest moment allowed: 0.99 + 2 = 2.99 s leaves room for the jitter,
        // and 29.99 + 1 = 30.99 s is past the server's 30.
        clock.advance(row.retryAfter > 0 ? 1 : 2);
        client->pump();
        EXPECT_EQ(transport.sent.size(), 1u);
    }
}

TEST_F(BoardClient, FailuresWaitLongerEachTimeJitteredAndStopWhenTheTicketExpires) {
    board_client::Limits limits;
    limits.firstRetrySeconds = 2;
    limits.mostRetrySeconds = 60;
    auto client = start(limits);
    playTicketGame(*client, 1, 11, 25);
    std::vector<double> waits;
    for (int attempt = 1; attempt <= 8; ++attempt) {
        transport.answer(503);
        client->pump();
        double waited = 0;
        // Counts the wait in quarter seconds until the client sends again. The bound of 1000 ends
        // the loop if it does not, and the upper check below then fails.
        while (transport.sent.empty() && waited < 1000) {
            // Quarter steps leave the wall time where it is, so the ticket cannot expire during
            // these waits, however many there are.
            clock.advance(0.25);
            waited += 0.25;
            client->pump();
        }
        // Doubles from 2 up to the cap: 2, 4, 8, 16, 32, then 60 instead of 64, and 60 from there
        // on. The jittered wait may lie anywhere from half of this to all of it; the 0.25 is the
        // size of a step.
        const double full = std::min(60.0, 2.0 * (1 << (attempt - 1)));
        EXPECT_GE(waited, full / 2 - 0.25) << "attempt " << attempt;
        EXPECT_LE(waited, full + 0.25) << "attempt " << attempt;
        waits.push_back(waited);
    }
    // Attempts 7 and 8, both at the cap of 60, so only the jitter can make them differ.
    EXPECT_NE(waits[6], waits[7]) << "capped waits are jittered, not all alike";

    // Past its ticket's expiry the game goes, with one line.
    transport.answer(503);
    client->pump();
    // Moves the wall time alone to the ticket's expiry. The 61 seconds after it outlast the
    // longest wait of 60, so a retry would be due if the game were still held.
    clock.wall += 24 * 3600;
    clock.advance(61);
    client->pump();
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_EQ(client->queued(), 0u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("expired"), std::string::npos);
}

TEST_F(BoardClient, AVerdictStillBeingCheckedIsAskedForUntilItComesAndARestartAsksRatherThanSendsAgain) {
    auto client = start();
    playTicketGame(*client, 1, 11, 25);
    // Once the board has given an id, the client asks for that submission instead of posting the
    // game again, and the id must be in the outbox for a restart to do the same.
    transport.answer(202, {{"id", 31}, {"status", "pending"}});
    client->pump();
    EXPECT_EQ(client->standing().kind, Standing::Kind::Checking);
    EXPECT_TRUE(client->busy()) << "a headless run waits for the verdict too";

    // A later start polls the same submission.
    auto restarted = start();
    restarted->pump();
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].request.method, Request::Method::Get);
    EXPECT_EQ(transport.sent[0].request.path, "/v1/submissions/31");
    // Drops the restarted client's open ask, so that the answers below go to the first client, the
    // only one pumped from here on.
    transport.sent.clear();

    clock.advance(1);
    client->pump();
    ASSERT_EQ(transport.answer(200, {{"id", 31}, {"status", "running"}}).path, "/v1/submissions/31");
    client->pump();
    clock.advance(1);
    client->pump();
    transport.answer(503);  // a failed ask is tried again later, and nobody waits for it
    client->pump();
    // Not busy does not mean done: the game stays queued, and the verdict is asked for again after
    // the wait.
    EXPECT_FALSE(client->busy());
    clock.advance(10);
    client->pump();
    ASSERT_EQ(transport.answer(200, accepted(1, 2)).path, "/v1/submissions/31");
    client->pump();
    EXPECT_EQ(client->standing().kind, Standing::Kind::Ranked);
    EXPECT_EQ(client->queued(), 0u);
}

TEST_F(BoardClient, ALaterStartSendsWhatTheOutboxHeldOldestFirstOneAtATime) {
    {
        // The inner scope destroys the first client before the later one starts, so only the
        // outbox carries the two games over.
        auto client = start();
        playTicketGame(*client, 1, 11, 25);
        transport.answer(0);
        client->pump();
        playTicketGame(*client, 2, 12, 30);
    }
    transport.sent.clear();
    auto later = start();
    EXPECT_EQ(later->queued(), 2u);
    EXPECT_EQ(later->standing().kind, Standing::Kind::None) << "an earlier run's games are not this board's line";
    // The clock has not moved since the failed send, so the earlier run's retry wait does not hold
    // back a new start.
    later->pump();
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(json::parse(transport.sent[0].request.body).at("ticket"), ticketId(1));
    transport.answer(200, accepted(1, 1));
    // One pump both takes in the first game's verdict and sends the second, which had to wait
    // while the first was open.
    later->pump();
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(json::parse(transport.sent[0].request.body).at("ticket"), ticketId(2));
}

TEST_F(BoardClient, TheOutboxIsBoundedInGamesAndInTheSizeOfEach) {
    board_client::Limits limits;
    limits.outboxGames = 3;
    // Room for playTicketGame's recordings, which are 20 bytes here ("recording of game 1" and a
    // newline).
    limits.recordingBytes = 64;
    auto client = start(limits);
    for (int n = 1; n <= 4; ++n) {
        playTicketGame(*client, n, std::uint32_t(n), 5 * n);
        // The clock stands still in this loop, so after the first failure the retry wait can keep
        // a later game from being sent, and there may be nothing to answer.
        if (!transport.sent.empty()) transport.answer(0);
        client->pump();
    }
    EXPECT_EQ(client->queued(), 3u);
    EXPECT_EQ(outbox.bytes->find(ticketId(1)), std::string::npos) << "the oldest went";
    EXPECT_EQ(log.size(), 1u);

    client->wantTicket();
    clock.advance(600);
    client->wantTicket();
    // Ten minutes also make a waiting game due again. Only ticket asks are left in the list, so
    // that answer() does not take a score submission for one.
    transport.sent.erase(std::remove_if(transport.sent.begin(), transport.sent.end(),
                                        [](const auto& s) { return s.request.path != "/v1/tickets"; }),
                         transport.sent.end());
    transport.answer(201, ticketAnswer(9, 9));
    client->pump();
    client->seedToArm();
    client->gameStarted(9);
    // One byte over the limit of 64. The game is turned away as it ends, before any pump.
    client->gameEnded(5, std::string(65, 'x'));
    EXPECT_EQ(client->queued(), 3u) << "a recording the board would not take is not kept";
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(BoardClient, ADamagedOutboxIsSaidOnceAndOnlyItsDamagedGamesAreLost) {
    outbox.bytes = "not json";
    auto client = start();
    EXPECT_EQ(client->queued(), 0u);
    EXPECT_EQ(log.size(), 1u);
    // The unreadable content is replaced at start by an empty list, so the next start has nothing
    // to complain about.
    EXPECT_EQ(json::parse(*outbox.bytes), (json{{"games", json::array()}}));

    const json good{{"ticket", ticketId(1)}, {"expires_at", kNow + 3600}, {"score", 25}, {"name", "Ada"}, {"replay", "r\n"}};
    json games = json::array({good});
    // Spoils one field in each copy: null for four of them, an empty string for the name. With the
    // good game that makes six entries, of which one is kept and five are counted as damaged.
    for (const char* field : {"ticket", "expires_at", "score", "name", "replay"}) {
        json bad = good;
        bad[field] = field == std::string("name") ? json("") : json(nullptr);
        games.push_back(bad);
    }
    outbox.bytes = json{{"games", games}}.dump();
    // Clears the line about the unreadable outbox, so the count below covers the second start
    // alone: one line for all five games, not one for each.
    log.clear();
    auto again = start();
    EXPECT_EQ(again->queued(), 1u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("5 damaged"), std::string::npos) << log[0];
}

}  // namespace
