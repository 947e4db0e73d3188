/*
 * Keeps tickets, submissions and the ranking in PostgreSQL. Each store method borrows a connection
 * through a Lease, which waits while the pool is empty, and runs one transaction on it; leaving
 * without commit rolls the work back. A submission goes from claimAndSubmit to takeJob to finish,
 * which moves it to accepted or refused and updates bests and score_counts together. Ranks are
 * then computed from score_counts without reading the players' rows. Coordination between
 * instances rests on row locks and advisory locks in the database, as the pool's mutex covers this
 * process only.
 */
#include "server/postgresql_store.h"

#include <pqxx/pqxx>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace board {

namespace {

// bests has one row per player, and score_counts says how many of those rows have a given score,
// so the sum of n equals the number of bests. A submission's replay is nullable because finish()
// clears it once the recording is no longer needed. The partial index holds just the rows
// takeJob() searches, so it stays small as finished submissions pile up.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS tickets (
  id TEXT PRIMARY KEY,
  seed BIGINT NOT NULL,
  issued_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL,
  used BOOLEAN NOT NULL DEFAULT false
);
CREATE TABLE IF NOT EXISTS submissions (
  id BIGSERIAL PRIMARY KEY,
  ticket TEXT NOT NULL UNIQUE REFERENCES tickets(id),
  name TEXT NOT NULL,
  player TEXT NOT NULL,
  claimed_score BIGINT NOT NULL,
  submitted_at BIGINT NOT NULL,
  state TEXT NOT NULL DEFAULT 'pending',
  taken_at BIGINT,
  reason TEXT NOT NULL DEFAULT '',
  score BIGINT NOT NULL DEFAULT 0,
  good_hits INTEGER NOT NULL DEFAULT 0,
  replay TEXT
);
CREATE INDEX IF NOT EXISTS submissions_waiting ON submissions(id) WHERE state IN ('pending', 'running');
CREATE TABLE IF NOT EXISTS bests (
  player TEXT PRIMARY KEY,
  submission BIGINT NOT NULL REFERENCES submissions(id),
  name TEXT NOT NULL,
  score BIGINT NOT NULL,
  good_hits INTEGER NOT NULL,
  achieved_at BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS bests_order ON bests(score DESC, achieved_at, submission);
CREATE TABLE IF NOT EXISTS score_counts (
  score BIGINT PRIMARY KEY,
  n BIGINT NOT NULL
);
)sql";


// Rank is one more than the number of players with a higher best. With counts 900:1, 700:2, 500:1,
// a score of 700 gives 1 + 1 = 2 and 600 gives 1 + 3 = 4, both out of 4. COALESCE turns the NULL
// sum of no rows into 0, so an empty board gives rank 1 of 0. It takes the caller's transaction,
// so submission() needs no second connection while holding one.
Rank rankIn(pqxx::transaction_base& tx, std::int64_t score) {
    const pqxx::result sum = tx.exec_params(
        "SELECT COALESCE(SUM(n) FILTER (WHERE score > $1), 0), COALESCE(SUM(n), 0) FROM score_counts", score);
    return {sum[0][0].as<std::int64_t>() + 1, sum[0][1].as<std::int64_t>()};
}

}  // namespace

/// The connections, each used by one operation at a time.
struct PostgresqlStore::Pool {
    // Guards idle; held just while a connection is taken or put back, not during a query.
    std::mutex mutex;
    std::condition_variable returned;
    // Connections not on loan. Empty means all are in use, and the next Lease waits.
    std::vector<std::unique_ptr<pqxx::connection>> idle;
};

/// A connection taken from the pool for one operation, and given back.
class PostgresqlStore::Lease {
public:
    // Blocks without a time limit until a connection is free. A method must not create a second
    // Lease while holding one: with all connections held that way, none would come back.
    explicit Lease(PostgresqlStore& store) : pool_(*store.pool_) {
        std::unique_lock lock(pool_.mutex);
        pool_.returned.wait(lock, [&] { return !pool_.idle.empty(); });
        connection_ = std::move(pool_.idle.back());
        pool_.idle.pop_back();
    }
    // Runs on exceptions too, so a failed query does not shrink the pool. Methods declare the
    // transaction after the Lease, so it is ended before its connection goes to another thread.
    ~Lease() {
        {
            std::lock_guard lock(pool_.mutex);
            pool_.idle.push_back(std::move(connection_));
        }
        pool_.returned.notify_one();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    pqxx::connection& operator*() { return *connection_; }

private:
    Pool& pool_;
    std::unique_ptr<pqxx::connection> connection_;
};

// Opens all connections up front, so a bad address fails here and not at the first request.
// connections must be at least 1, as the first one is used to create the tables.
PostgresqlStore::PostgresqlStore(const std::string& uri, int connections) : pool_(std::make_unique<Pool>()) {
    try {
        for (int i = 0; i < connections; ++i) pool_->idle.push_back(std::make_unique<pqxx::connection>(uri));
        pqxx::work tx(*pool_->idle.front());
        // Two instances starting at once make the tables one after the other.
        tx.exec("SELECT pg_advisory_xact_lock(7261)");
        tx.exec(kSchema);
        tx.commit();
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("postgresql: ") + error.what());
    }
}

PostgresqlStore::~PostgresqlStore() = default;

void PostgresqlStore::addTicket(const Ticket& ticket) {
    Lease connection(*this);
    pqxx::work tx(*connection);
    tx.exec_params("INSERT INTO tickets(id, seed, issued_at, expires_at) VALUES($1, $2, $3, $4)", ticket.id,
                   std::int64_t(ticket.seed), ticket.issuedAt, ticket.expiresAt);
    tx.commit();
}

ClaimResult PostgresqlStore::claimAndSubmit(const NewSubmission& submission) {
    Lease connection(*this);
    pqxx::work tx(*connection);
    // Check and claim are one statement: of two simultaneous claims, the second waits for the row
    // lock, then finds used set and matches nothing. A ticket with expires_at 100 is still good at
    // 99 but not at 100.
    const pqxx::result used = tx.exec_params(
        "UPDATE tickets SET used = true WHERE id = $1 AND NOT used AND expires_at > $2 RETURNING id", submission.ticket,
        submission.now);
    if (used.empty()) {
        // Runs only to explain the failure. A ticket both used and expired is reported as used.
        const pqxx::result ticket = tx.exec_params("SELECT used, expires_at FROM tickets WHERE id = $1", submission.ticket);
        if (ticket.empty()) return {Claim::Unknown};
        return {ticket[0][0].as<bool>() ? Claim::Used : Claim::Expired};
    }
    // Shares the transaction with the claim, so a failed insert also leaves the ticket unused.
    const pqxx::result row = tx.exec_params(
        "INSERT INTO submissions(ticket, name, player, claimed_score, submitted_at, replay) "
        "VALUES($1, $2, $3, $4, $5, $6) RETURNING id",
        submission.ticket, submission.name, submission.playerKeyHash, submission.claimedScore, submission.now,
        submission.replay);
    tx.commit();
    return {Claim::Taken, row[0][0].as<std::int64_t>()};
}

std::optional<Job> PostgresqlStore::takeJob(Seconds now, Seconds staleBefore) {
    Lease connection(*this);
    pqxx::work tx(*connection);
    // Takes the oldest waiting submission, or one left running since before staleBefore, so a job
    // whose worker died is handed out again. SKIP LOCKED makes simultaneous callers pick different
    // rows instead of queueing for the same one.
    const pqxx::result job = tx.exec_params(
        "UPDATE submissions SET state = 'running', taken_at = $1 WHERE id = ("
        "  SELECT id FROM submissions WHERE state = 'pending' OR (state = 'running' AND taken_at < $2)"
        "  ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED) "
        "RETURNING id, (SELECT seed FROM tickets WHERE tickets.id = ticket),"
        " (SELECT issued_at FROM tickets WHERE tickets.id = ticket), submitted_at, claimed_score, replay",
        now, staleBefore);
    // Commits before the job is returned, so no row lock is held during verification; the running
    // state and taken_at keep others away. The result is already in client memory and stays
    // readable.
    tx.commit();
    if (job.empty()) return std::nullopt;
    const auto& row = job[0];
    return Job{row[0].as<std::int64_t>(), std::uint32_t(row[1].as<std::int64_t>()), row[2].as<std::int64_t>(),
               row[3].as<std::int64_t>(), row[4].as<std::int64_t>(), row[5].as<std::string>()};
}

void PostgresqlStore::finish(std::int64_t id, const Verdict& verdict, Seconds now) {
    Lease connection(*this);
    pqxx::work tx(*connection);
    if (!verdict.accepted) {
        tx.exec_params("UPDATE submissions SET state = 'refused', reason = $1, replay = NULL WHERE id = $2",
                       verdict.reason, id);
        tx.commit();
        return;
    }
    // The player must be known before the lock below can be taken on it.
    const pqxx::result who = tx.exec_params("SELECT player, name FROM submissions WHERE id = $1", id);
    if (who.empty()) return;
    const std::string player = who[0][0].as<std::string>(), name = who[0][1].as<std::string>();
    // One verdict at a time per player, on every instance: the best and the counts move together.
    tx.exec_params("SELECT pg_advisory_xact_lock(hashtext($1))", player);
    tx.exec_params("UPDATE submissions SET state = 'accepted', score = $1, good_hits = $2 WHERE id = $3",
                   verdict.score, verdict.goodHits, id);
    // Read after the lock, so it sees the best committed by the previous holder. Reading it
    // earlier could compare against an outdated score.
    const pqxx::result old = tx.exec_params("SELECT score, submission FROM bests WHERE player = $1", player);
    // An equal score does not replace the best, so the earlier achievement and its date stand. The
    // submission remains accepted but loses its recording.
    if (!old.empty() && old[0][0].as<std::int64_t>() >= verdict.score) {
        tx.exec_params("UPDATE submissions SET replay = NULL WHERE id = $1", id);
        tx.commit();
        return;
    }
    if (!old.empty()) {
        const std::int64_t oldScore = old[0][0].as<std::int64_t>();
        // Takes the old best out of the counts before the new one goes in. Going from 500 to 700
        // with nobody else at 500 brings that row to 0, and the next statement deletes it.
        tx.exec_params("UPDATE score_counts SET n = n - 1 WHERE score = $1", oldScore);
        tx.exec_params("DELETE FROM score_counts WHERE score = $1 AND n = 0", oldScore);
        tx.exec_params("UPDATE submissions SET replay = NULL WHERE id = $1", old[0][1].as<std::int64_t>());
    }
    tx.exec_params(
        "INSERT INTO bests(player, submission, name, score, good_hits, achieved_at) VALUES($1, $2, $3, $4, $5, $6) "
        "ON CONFLICT(player) DO UPDATE SET submission = excluded.submission, name = excluded.name,"
        " score = excluded.score, good_hits = excluded.good_hits, achieved_at = excluded.achieved_at",
        player, id, name, verdict.score, verdict.goodHits, now);
    tx.exec_params(
        "INSERT INTO score_counts(score, n) VALUES($1, 1) ON CONFLICT(score) DO UPDATE SET n = score_counts.n + 1",
        verdict.score);
    tx.commit();
}

std::optional<SubmissionStatus> PostgresqlStore::submission(std::int64_t id) {
    Lease connection(*this);
    pqxx::read_transaction tx(*connection);
    // The fourth column tells whether this submission is still its player's best; the fifth is
    // that player's current best score, or 0 without one.
    const pqxx::result found = tx.exec_params(
        "SELECT state, reason, score, EXISTS(SELECT 1 FROM bests WHERE submission = submissions.id), "
        "COALESCE((SELECT score FROM bests WHERE player = submissions.player), 0) "
        "FROM submissions WHERE id = $1",
        id);
    if (found.empty()) return std::nullopt;
    SubmissionStatus status{id, stateNamed(found[0][0].as<std::string>()), found[0][1].as<std::string>(),
                            found[0][2].as<std::int64_t>(), found[0][3].as<bool>()};
    if (status.state == State::Accepted)
        setStanding(status, rankIn(tx, status.score), found[0][4].as<std::int64_t>());
    return status;
}

std::vector<Entry> PostgresqlStore::top(int limit) {
    Lease connection(*this);
    pqxx::read_transaction tx(*connection);
    const pqxx::result rows = tx.exec_params(
        "SELECT name, score, good_hits, achieved_at, submission FROM bests "
        "ORDER BY score DESC, achieved_at, submission LIMIT $1",
        limit);
    std::vector<Entry> entries;
    for (const auto& row : rows) {
        Entry entry{0, row[0].as<std::string>(), row[1].as<std::int64_t>(), row[2].as<int>(), row[3].as<std::int64_t>(),
                    row[4].as<std::int64_t>()};
        // size() is read before the entry is added, so it counts those above: scores 900, 700,
        // 700, 500 get ranks 1, 2, 2, 4.
        entry.rank = !entries.empty() && entries.back().score == entry.score ? entries.back().rank
                                                                              : std::int64_t(entries.size()) + 1;
        entries.push_back(std::move(entry));
    }
    return entries;
}

Rank PostgresqlStore::rank(std::int64_t score) {
    Lease connection(*this);
    pqxx::read_transaction tx(*connection);
    return rankIn(tx, score);
}

// Goes through bests, so a recording can be fetched only while its submission is its player's
// best.
std::optional<std::string> PostgresqlStore::replay(std::int64_t id) {
    Lease connection(*this);
    pqxx::read_transaction tx(*connection);
    const pqxx::result found = tx.exec_params(
        "SELECT submissions.replay FROM bests JOIN submissions ON submissions.id = bests.submission "
        "WHERE bests.submission = $1",
        id);
    if (found.empty() || found[0][0].is_null()) return std::nullopt;
    return found[0][0].as<std::string>();
}

Tally PostgresqlStore::tally() {
    Lease connection(*this);
    pqxx::read_transaction tx(*connection);
    const pqxx::result count =
        tx.exec("SELECT (SELECT COUNT(*) FROM bests), (SELECT COALESCE(SUM(n), 0) FROM score_counts)");
    return {count[0][0].as<std::int64_t>(), count[0][1].as<std::int64_t>()};
}

}  // namespace board
