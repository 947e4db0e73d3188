#pragma once
// The world board's session, whatever carries its requests: takes tickets (a seed
// the server issued, so a game cannot be searched for offline), sends each game
// played on one with its recording, keeps what could not be sent in an outbox and
// sends it again with backoff and jitter until its ticket expires, and knows the
// verdict on the last game. It runs on the frame loop's thread: answers the transport
// delivers from any thread wait in an inbox until pump() reads them, so nothing here
// ever waits for the network.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/board/identity.h"
#include "app/board/transport.h"

namespace board_client {

/// Where the outbox lives between runs: a file beside the settings on the desktop.
class OutboxStorage {
public:
    virtual ~OutboxStorage() = default;
    /// What was written last, or nothing when nothing was.
    virtual std::optional<std::string> read() = 0;
    /// Replaces it whole (atomically where it is a file); false when it could not be written.
    virtual bool write(const std::string& bytes) = 0;
};

/// The two clocks the session reads: a steady one for its waits, the wall's for tickets'
/// expiry (the server dates them in seconds since the epoch).
class Clock {
public:
    virtual ~Clock() = default;
    virtual double steadySeconds() const = 0;
    virtual std::int64_t wallSeconds() const = 0;
};
/// The system's clocks.
Clock& systemClock();

struct Ticket {
    std::string id;
    std::uint32_t seed = 0;
    std::int64_t expiresAt = 0;  // seconds since the epoch
};

/// What the board says of the last game that ended.
struct Standing {
    enum class Kind {
        None,      // not played on a ticket, refused, or not sent yet for want of a connection
        Checking,  // sent, or on its way; no verdict yet
        Ranked,    // accepted: `rank` of `of`
    };
    Kind kind = Kind::None;
    std::int64_t rank = 0;
    std::int64_t of = 0;
};

/// The session's bounds and waits.
struct Limits {
    std::size_t outboxGames = 16;                       // games waiting at most; the oldest goes first
    std::size_t recordingBytes = (1 << 20) - 16 * 1024; // a recording the server takes (its body is at most 1 MiB)
    double firstRetrySeconds = 2;                       // a failed send waits this, doubling...
    double mostRetrySeconds = 600;                      // ...up to this, each wait jittered down to half
    double firstTicketRetrySeconds = 5;
    double mostTicketRetrySeconds = 300;
    double firstPollSeconds = 0.25;                     // a verdict still being checked is asked again
    double mostPollSeconds = 10;
    std::int64_t ticketMarginSeconds = 3600;            // a ticket this close to its expiry is not played on
};

class Client {
public:
    using Log = std::function<void(const std::string& line)>;
    /// Loads the outbox (a damaged one is logged once and started afresh) and sends what it
    /// holds at the first pump(). `rules` is the rules id the game plays; `log` hears the
    /// session's few lines (never the player key).
    Client(Transport& transport, OutboxStorage& outbox, Clock& clock, Identity identity, std::string rules, Log log,
           Limits limits = {}, std::uint64_t jitterSeed = std::random_device{}());
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    /// A game may start soon (the menu or the score board is up): takes a ticket in the
    /// background unless one is held, asked for, or a failed ask is still waiting.
    void wantTicket();
    /// The seed of a ticket that arrived since the last call, once: the next game is to be
    /// played on it.
    std::optional<std::uint32_t> seedToArm();
    /// A game started on `seed`. It is the ticket's game when the ticket was armed and the
    /// seeds agree; either way the armed ticket is spent.
    void gameStarted(std::uint32_t seed);
    /// The game that started last ended with `score`; `recording` is that one game. A
    /// ticket's game goes into the outbox and is sent; any other is forgotten.
    void gameEnded(std::int64_t score, const std::string& recording);

    /// Games that end from now on go under `name` (a valid one); those waiting keep theirs.
    void rename(std::string name) { identity_.name = std::move(name); }
    const Identity& identity() const { return identity_; }

    /// Reads the answers that arrived and sends what is due. Call it every frame.
    void pump();
    /// True while a request is on its way or a game the board took is still being judged
    /// (its verdict is asked for again shortly).
    bool busy() const;
    Standing standing() const;
    /// The games waiting to be sent or judged.
    std::size_t queued() const { return entries_.size(); }
    /// The outbox as its storage holds it.
    std::string outboxBytes() const;

private:
    struct Entry {
        std::string ticket;
        std::int64_t expiresAt = 0;
        std::int64_t score = 0;
        std::string name;
        std::string replay;
        std::int64_t submission = 0;  // the server's id once it answered 202: asked after, never sent again
        // Not kept between runs:
        int attempts = 0;
        double dueAt = 0;
        bool inFlight = false;
        bool unreachable = false;  // the last try found no server
        bool judging = false;      // the board said it is still judging it: asked again shortly
    };
    enum class Kind { Ticket, Submit, Poll };
    struct Arrival {
        Kind kind;
        std::string ticket;
        Answer answer;
    };
    struct Inbox {
        std::mutex mutex;
        std::vector<Arrival> arrivals;
    };

    void send(Kind kind, const std::string& ticket, Request request);
    void sendDue();
    void onTicket(const Answer& answer);
    void onSubmitted(Entry& entry, const Answer& answer, bool poll);
    void retryLater(Entry& entry, const Answer& answer);
    Entry* find(const std::string& ticket);
    void drop(const std::string& ticket, const std::string& why);
    double jittered(double base, double most, int attempts);
    void load();
    void save();

    Transport& transport_;
    OutboxStorage& outbox_;
    Clock& clock_;
    Identity identity_;
    std::string rules_;
    Log log_;
    Limits limits_;
    std::mt19937_64 jitter_;
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    int inFlight_ = 0;

    std::deque<Entry> entries_;
    std::optional<Ticket> held_;       // the next game's ticket
    bool heldArmed_ = false;           // handed out by seedToArm
    bool ticketAsked_ = false;
    int ticketAttempts_ = 0;
    double ticketDueAt_ = 0;
    bool otherRules_ = false;          // the board plays other rules: no tickets, no games sent
    std::optional<Ticket> playing_;    // the ticket of the game being played
    std::string lastGame_;             // the ticket of the last game that ended, empty for none
    std::optional<std::pair<std::int64_t, std::int64_t>> lastVerdict_;  // its rank and of
    bool saveFailed_ = false;
};

}  // namespace board_client
