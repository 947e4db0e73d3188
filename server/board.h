#pragma once
// The leaderboard itself: issues tickets, takes submissions, re-plays them on a pool of
// workers and judges them. It holds no state of its own beyond the store and the
// verifier's folder, so several of them can share one database.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/store.h"
#include "server/verifier.h"

namespace board {

struct BoardConfig {
    std::string rules;                  // the rules id the game's verifier plays
    Seconds ticketLifetime = 24 * 3600;
    int slackFrames = 60 * 60;          // frames a recording may hold beyond the time since its ticket
    int workers = 1;
    std::chrono::milliseconds answerWithin{2000};
    VerifierConfig verifier;
};

/// What a submission's fields are, once the API has checked their form.
struct Submission {
    std::string ticket;
    std::string name;
    std::string playerKey;
    std::int64_t score = 0;
    std::string replay;
};

/// Judges a re-played recording against its job's ticket and claim.
Verdict judge(const Job& job, const Replayed& replayed, Seconds now, int slackFrames);

/// The largest frame number on the recording's event lines (0 for none), read without
/// parsing the rest; the verifier checks the lines themselves.
std::int64_t lastFrameOf(const std::string& recording);

class Board {
public:
    Board(Store& store, BoardConfig config);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    Ticket issueTicket();
    /// The claim on the ticket, and for a taken one the submission's id, queued.
    ClaimResult submit(const Submission& submission);
    /// The submission's status once judged or when the wait is over, whichever is first.
    std::optional<SubmissionStatus> waitFor(std::int64_t id, std::chrono::milliseconds wait);

    Store& store() { return store_; }
    const BoardConfig& config() const { return config_; }

private:
    void work();

    Store& store_;
    BoardConfig config_;
    std::mutex mutex_;
    std::condition_variable jobsWaiting_;
    std::condition_variable judged_;
    std::uint64_t queued_ = 0;  // bumped for every submission, so idle workers look again
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> workers_;
};

/// Seconds since the epoch, now.
Seconds nowSeconds();

}  // namespace board
