/*
 * Issues tickets, queues submissions in the store and judges them on worker threads. A submission
 * is written to the store first, then a counter is bumped to wake a worker, which takes a job,
 * checks its frame numbers, has it re-played and writes the verdict back. Requests waiting for a
 * verdict are woken after each job and read the outcome from the store, so the store carries the
 * data while the mutex guards the counter and the waits.
 */
#include "server/board.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "server/hashing.h"

namespace board {

Seconds nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Takes the digits at the start of each line as its frame number and keeps the largest. Lines "120
// a" and "95 b" give 120 in either order; lines without leading digits count for nothing.
std::int64_t lastFrameOf(const std::string& recording) {
    std::int64_t last = 0;
    std::size_t at = 0;
    while (at < recording.size()) {
        std::size_t end = recording.find('\n', at);
        if (end == std::string::npos) end = recording.size();
        std::int64_t frame = 0;
        std::size_t i = at;
        // At most twelve digits are read, so the sum cannot overflow 64 bits; further digits are
        // ignored.
        while (i < end && i - at < 12 && recording[i] >= '0' && recording[i] <= '9') {
            frame = frame * 10 + (recording[i] - '0');
            ++i;
        }
        if (i > at && frame > last) last = frame;
        at = end + 1;
    }
    return last;
}

Verdict judge(const Job& job, const Replayed& replayed, Seconds now, int slackFrames) {
    (void)now;
    auto refuse = [](std::string reason) { return Verdict{false, std::move(reason), 0, 0}; };
    switch (replayed.outcome) {
        case Replayed::Outcome::Verified: break;
        case Replayed::Outcome::Malformed: return refuse(replayed.message);
        case Replayed::Outcome::OtherRules: return refuse("recorded under other rules: update the game");
        case Replayed::Outcome::OverLimit: return refuse(replayed.message);
        case Replayed::Outcome::Failed: return refuse("could not be re-played: " + replayed.message);
    }
    if (replayed.kind != "game") return refuse("not the recording of one game");
    if (replayed.seed != job.seed) return refuse("not played on the ticket's seed");
    if (replayed.games.empty()) return refuse("holds no finished game");
    // Each second since the ticket allows 60 frames: issued at 1000, submitted at 1100, with a
    // slack of 3600, the bound is 100 * 60 + 3600 = 9600.
    const std::int64_t allowed = (job.submittedAt - job.issuedAt) * 60 + slackFrames;
    if (replayed.frames > allowed) return refuse("holds more frames than time has passed since its ticket");
    const GameResult& game = replayed.games.front();
    if (game.score != job.claimedScore)
        return refuse("claims " + std::to_string(job.claimedScore) + " but re-plays to " + std::to_string(game.score));
    return {true, "", game.score, game.goodHits};
}

Board::Board(Store& store, BoardConfig config) : store_(store), config_(std::move(config)) {
    // The threads capture this, so the board must stay at one address; it can be neither copied
    // nor assigned.
    for (int i = 0; i < config_.workers; ++i) workers_.emplace_back([this] { work(); });
}

Board::~Board() {
    // The flag is set before the wake-up so that a woken worker sees it and leaves. Joining lets a
    // worker finish the job in hand while the members it uses still exist.
    stopping_ = true;
    jobsWaiting_.notify_all();
    for (auto& worker : workers_) worker.join();
}

Ticket Board::issueTicket() {
    std::array<unsigned char, 20> random{};
    // The first 16 bytes become the 32-digit id, the last four the seed. A failed draw throws
    // before a ticket is stored.
    if (RAND_bytes(random.data(), int(random.size())) != 1) throw std::runtime_error("no random bytes");
    Ticket ticket;
    ticket.id = hex(random.data(), 16);
    // Game seeds stay below 2^31 so that every part of the game reads them the same.
    ticket.seed = (std::uint32_t(random[16]) << 24 | std::uint32_t(random[17]) << 16 | std::uint32_t(random[18]) << 8 |
                   std::uint32_t(random[19])) & 0x7fffffffu;
    ticket.issuedAt = nowSeconds();
    ticket.expiresAt = ticket.issuedAt + config_.ticketLifetime;
    store_.addTicket(ticket);
    return ticket;
}

ClaimResult Board::submit(const Submission& submission) {
    NewSubmission row{submission.ticket, submission.name, sha256Hex(submission.playerKey), submission.score,
                      submission.replay, nowSeconds()};
    const ClaimResult claim = store_.claimAndSubmit(row);
    if (claim.claim == Claim::Taken) {
        {
            // The row is already in the store when the counter changes, so a worker woken by it
            // can find the job.
            std::lock_guard lock(mutex_);
            ++queued_;
        }
        jobsWaiting_.notify_one();
    }
    return claim;
}

std::optional<SubmissionStatus> Board::waitFor(std::int64_t id, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::unique_lock lock(mutex_);
    for (;;) {
        // The store is asked without the lock, so a slow query does not hold up submissions or
        // workers. A verdict landing before the wait begins is caught by the next look.
        lock.unlock();
        auto status = store_.submission(id);
        lock.lock();
        if (!status || status->state == State::Accepted || status->state == State::Refused) return status;
        // Woken by any verdict; a submission judged by another instance is seen within a quarter second.
        const auto until = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(250));
        if (judged_.wait_until(lock, until) == std::cv_status::timeout && std::chrono::steady_clock::now() >= deadline) {
            lock.unlock();
            return store_.submission(id);
        }
    }
}

void Board::work() {
    std::uint64_t seen = 0;
    while (!stopping_) {
        std::optional<Job> job;
        try {
            // A job a worker took and never finished (its machine went down) is taken again after a while.
            const Seconds now = nowSeconds();
            // With a wall limit of 20000 ms the second argument lies 10 * (20 + 1) = 210 seconds
            // back.
            job = store_.takeJob(now, now - 10 * (config_.verifier.wallMilliseconds / 1000 + 1));
        } catch (const std::exception& error) {
            std::cerr << "vantrell-board: taking a job: " << error.what() << '\n';
        }
        // A failed take also lands here, so a broken store is retried after a pause and not in a
        // tight loop. After a job the worker skips this wait and drains the backlog.
        if (!job) {
            std::unique_lock lock(mutex_);
            // Jobs queued by other instances are found on the next look, a second later.
            jobsWaiting_.wait_for(lock, std::chrono::seconds(1), [&] { return stopping_ || queued_ != seen; });
            seen = queued_;
            continue;
        }
        Verdict verdict;
        // The same bound as in judge(), applied to the raw text first, so that an overlong
        // recording costs no re-play.
        const std::int64_t allowed = (job->submittedAt - job->issuedAt) * 60 + config_.slackFrames;
        if (lastFrameOf(job->replay) > allowed) {
            verdict = {false, "holds more frames than time has passed since its ticket", 0, 0};
        } else {
            const Replayed replayed = replayRecording(config_.verifier, job->replay, job->id);
            verdict = judge(*job, replayed, nowSeconds(), config_.slackFrames);
        }
        try {
            store_.finish(job->id, verdict, nowSeconds());
        } catch (const std::exception& error) {
            std::cerr << "vantrell-board: recording a verdict: " << error.what() << '\n';
        }
        std::lock_guard lock(mutex_);
        // Waiters for different submissions share this condition, so all are woken and each looks
        // up its own id.
        judged_.notify_all();
    }
}

}  // namespace board
