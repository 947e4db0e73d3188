#pragma once
// What the board keeps: tickets, submissions (a recording kept only while it is a
// player's best), one best per player key, and how many bests hold each score. A
// verdict, the best it makes and the counts change in one transaction, so the counts
// always add up to the number of bests.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace board {

/// Seconds since the Unix epoch.
using Seconds = std::int64_t;

struct Ticket {
    std::string id;        // 32 hex digits, random
    std::uint32_t seed = 0;  // the game seed the recording must be played on
    Seconds issuedAt = 0;
    Seconds expiresAt = 0;
};

/// A submission as the API received it, before its recording is re-played.
struct NewSubmission {
    std::string ticket;
    std::string name;
    std::string playerKeyHash;  // the player key is never stored in the clear
    std::int64_t claimedScore = 0;
    std::string replay;
    Seconds now = 0;
};

enum class Claim { Taken, Unknown, Used, Expired };

struct ClaimResult {
    Claim claim = Claim::Unknown;
    std::int64_t submissionId = 0;  // when taken
};

/// A recording waiting to be re-played, with what its checks need.
struct Job {
    std::int64_t id = 0;
    std::uint32_t seed = 0;
    Seconds issuedAt = 0;
    Seconds submittedAt = 0;
    std::int64_t claimedScore = 0;
    std::string replay;
};

struct Verdict {
    bool accepted = false;
    std::string reason;  // why it was refused
    std::int64_t score = 0;
    int goodHits = 0;
};

enum class State { Pending, Running, Accepted, Refused };

/// The word a state is stored and answered as, and back (an unknown word is pending).
inline const char* stateName(State state) {
    switch (state) {
        case State::Running: return "running";
        case State::Accepted: return "accepted";
        case State::Refused: return "refused";
        case State::Pending: break;
    }
    return "pending";
}
inline State stateNamed(std::string_view name) {
    for (State state : {State::Running, State::Accepted, State::Refused})
        if (name == stateName(state)) return state;
    return State::Pending;
}

struct SubmissionStatus {
    std::int64_t id = 0;
    State state = State::Pending;
    std::string reason;
    std::int64_t score = 0;    // verified
    bool best = false;         // it is its player's best now
    std::int64_t rank = 0;     // of its score among the other players' bests, now (accepted only)
    std::int64_t of = 0;       // all players with a best
};

struct Entry {
    std::int64_t rank = 0;
    std::string name;
    std::int64_t score = 0;
    int goodHits = 0;
    Seconds achievedAt = 0;
    std::int64_t replayId = 0;  // the submission whose recording earned it
};

struct Rank {
    std::int64_t rank = 0;  // 1 + the bests with a higher score
    std::int64_t of = 0;    // all bests
};

/// An accepted game's standing: its score among the other players' bests, so that a game
/// below its player's own best ranks where it would stand, never past the last player.
/// `among` is where the score stands among all bests; `playersBest` the player's best.
inline void setStanding(SubmissionStatus& status, const Rank& among, std::int64_t playersBest) {
    status.rank = among.rank - (playersBest > status.score ? 1 : 0);
    status.of = among.of;
}

/// The number of bests and the sum of the counts per score, which must agree.
struct Tally {
    std::int64_t bests = 0;
    std::int64_t counted = 0;
};

class Store {
public:
    virtual ~Store() = default;

    virtual void addTicket(const Ticket& ticket) = 0;
    /// Marks the ticket used and records the submission, or says why it cannot.
    virtual ClaimResult claimAndSubmit(const NewSubmission& submission) = 0;
    /// Takes the oldest waiting submission for re-playing (or one whose worker has
    /// been gone since before staleBefore).
    virtual std::optional<Job> takeJob(Seconds now, Seconds staleBefore) = 0;
    /// Records the verdict, and for an accepted score above its player's best, the
    /// new best and the counts; the recording is kept only for a best.
    virtual void finish(std::int64_t id, const Verdict& verdict, Seconds now) = 0;
    virtual std::optional<SubmissionStatus> submission(std::int64_t id) = 0;
    virtual std::vector<Entry> top(int limit) = 0;
    virtual Rank rank(std::int64_t score) = 0;
    /// The recording of a current best, by its submission id.
    virtual std::optional<std::string> replay(std::int64_t id) = 0;
    virtual Tally tally() = 0;
};

}  // namespace board
