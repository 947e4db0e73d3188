/*
 * Keeps tickets, submissions and the ranking in one SQLite file over a single connection. Each
 * store method locks mutex_ first, which also protects per-connection values such as the last
 * inserted id. Statement wraps a prepared query, and Transaction groups the writes that must
 * succeed together, rolling back unless commit() was reached. A submission goes from
 * claimAndSubmit to takeJob to finish, which stores the verdict and keeps bests and score_counts
 * in step. Ranks come from score_counts through rankLocked, which relies on its caller holding the
 * lock.
 */
#include "server/sqlite_store.h"

#include <sqlite3.h>

#include <stdexcept>

namespace board {

namespace {

// score_counts holds, per score, the number of rows in bests with that score; finish() changes
// both in one transaction. The submission id is an INTEGER PRIMARY KEY, hence the rowid, which is
// why sqlite3_last_insert_rowid returns it. UNIQUE on ticket allows one submission per ticket.
// replay turns NULL when a submission is refused, beaten or not an improvement.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS tickets (
  id TEXT PRIMARY KEY,
  seed INTEGER NOT NULL,
  issued_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS submissions (
  id INTEGER PRIMARY KEY,
  ticket TEXT NOT NULL UNIQUE REFERENCES tickets(id),
  name TEXT NOT NULL,
  player TEXT NOT NULL,
  claimed_score INTEGER NOT NULL,
  submitted_at INTEGER NOT NULL,
  state TEXT NOT NULL DEFAULT 'pending',
  taken_at INTEGER,
  reason TEXT NOT NULL DEFAULT '',
  score INTEGER NOT NULL DEFAULT 0,
  good_hits INTEGER NOT NULL DEFAULT 0,
  replay TEXT
);
CREATE INDEX IF NOT EXISTS submissions_waiting ON submissions(state, id);
CREATE TABLE IF NOT EXISTS bests (
  player TEXT PRIMARY KEY,
  submission INTEGER NOT NULL REFERENCES submissions(id),
  name TEXT NOT NULL,
  score INTEGER NOT NULL,
  good_hits INTEGER NOT NULL,
  achieved_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS bests_order ON bests(score DESC, achieved_at, submission);
CREATE TABLE IF NOT EXISTS score_counts (
  score INTEGER PRIMARY KEY,
  n INTEGER NOT NULL
);
)sql";

}  // namespace

/// One prepared statement, bound by position and stepped; finalized when it goes.
class SqliteStore::Statement {
public:
    // The destructor does not run when this throws, but a failed prepare leaves stmt_ null, so
    // nothing is left to finalize.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail();
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Positions count from 1 here, while the columns read below count from 0. Returning the
    // statement lets calls be chained.
    Statement& bind(int at, std::int64_t value) {
        sqlite3_bind_int64(stmt_, at, value);
        return *this;
    }
    Statement& bind(int at, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so value may go away
        // before step().
        sqlite3_bind_text(stmt_, at, value.data(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    /// True while there is a row.
    bool step() {
        // Statements that return no rows also need this call: binding alone runs nothing. Errors
        // such as a broken constraint or a busy timeout surface here as exceptions.
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail();
        return false;
    }
    std::int64_t integer(int column) { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        // The byte count is asked after the text, so it matches the UTF-8 form and keeps embedded
        // zero bytes. NULL becomes an empty string; where the difference matters, ask isNull()
        // first.
        return bytes ? std::string(bytes, std::size_t(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    bool isNull(int column) { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

private:
    // Reads the connection's latest error, so it has to be called before anything else uses db_.
    [[noreturn]] void fail() { throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_)); }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

namespace {

/// BEGIN IMMEDIATE ... COMMIT, rolled back when left by an exception.
class Transaction {
public:
    // IMMEDIATE takes the write lock at the start. A plain BEGIN would start as a reader and could
    // fail at its first write if another process had written in between.
    explicit Transaction(sqlite3* db) : db_(db) { run("BEGIN IMMEDIATE"); }
    ~Transaction() {
        // Also covers plain early returns, such as the refused claims in claimAndSubmit(). The
        // result is ignored because a destructor must not throw.
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        run("COMMIT");
        // Set only after COMMIT succeeded; if it throws, the destructor still rolls back.
        done_ = true;
    }

private:
    void run(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    bool done_ = false;
};

}  // namespace

SqliteStore::SqliteStore(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open normally still yields a handle that holds the message and must be closed.
        // It is null only when memory ran out, and closing null does nothing.
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open '" + path + "' (" + why + ")");
    }
    // Waits up to 5000 ms for a lock held by another process before reporting busy. Set before the
    // statements below, since they may need that lock themselves.
    sqlite3_busy_timeout(db_, 5000);
    try {
        // With a write-ahead log, other connections can read while one writes.
        exec("PRAGMA journal_mode=WAL");
        // In WAL mode this skips the sync at each commit: a power cut may lose the latest commits
        // but does not corrupt the file.
        exec("PRAGMA synchronous=NORMAL");
        // SQLite leaves foreign keys unenforced by default, and the setting belongs to the
        // connection, so it is made on each open.
        exec("PRAGMA foreign_keys=ON");
        exec(kSchema);
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the handle is
        // closed here.
        sqlite3_close(db_);
        throw;
    }
}

// Statements are local to the methods and finalized by now; sqlite3_close would refuse to close
// with any still open.
SqliteStore::~SqliteStore() { sqlite3_close(db_); }

void SqliteStore::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // Copies the message before freeing it, as the buffer belongs to SQLite.
        const std::string why = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("sqlite: " + why);
    }
}

void SqliteStore::addTicket(const Ticket& ticket) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, "INSERT INTO tickets(id, seed, issued_at, expires_at) VALUES(?, ?, ?, ?)");
    insert.bind(1, ticket.id).bind(2, std::int64_t(ticket.seed)).bind(3, ticket.issuedAt).bind(4, ticket.expiresAt);
    insert.step();
}

// The checks run inside the write transaction, so the ticket cannot change between reading and
// marking it. Used is tested before expired, and a ticket is already expired at the very second of
// expires_at.
ClaimResult SqliteStore::claimAndSubmit(const NewSubmission& submission) {
    std::lock_guard lock(mutex_);
    Transaction transaction(db_);
    Statement find(db_, "SELECT expires_at, used FROM tickets WHERE id = ?");
    find.bind(1, submission.ticket);
    if (!find.step()) return {Claim::Unknown};
    if (find.integer(1) != 0) return {Claim::Used};
    if (find.integer(0) <= submission.now) return {Claim::Expired};
    Statement use(db_, "UPDATE tickets SET used = 1 WHERE id = ? AND used = 0");
    use.bind(1, submission.ticket).step();
    // sqlite3_changes reports the UPDATE just stepped; anything but one row means the ticket was
    // not claimed here.
    if (sqlite3_changes(db_) != 1) return {Claim::Used};
    Statement insert(db_,
                     "INSERT INTO submissions(ticket, name, player, claimed_score, submitted_at, replay) "
                     "VALUES(?, ?, ?, ?, ?, ?)");
    insert.bind(1, submission.ticket)
        .bind(2, submission.name)
        .bind(3, submission.playerKeyHash)
        .bind(4, submission.claimedScore)
        .bind(5, submission.now)
        .bind(6, submission.replay);
    insert.step();
    // Must be read under the same lock as the insert, before another insert on this connection
    // replaces it.
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
    transaction.commit();
    return {Claim::Taken, id};
}

std::optional<Job> SqliteStore::takeJob(Seconds now, Seconds staleBefore) {
    std::lock_guard lock(mutex_);
    // Choosing and marking the row is a single statement, so it is atomic without a Transaction.
    // The lowest id goes first, and a job still running since before staleBefore is handed out
    // again.
    Statement take(db_,
                   "UPDATE submissions SET state = 'running', taken_at = ?1 WHERE id = ("
                   "  SELECT id FROM submissions WHERE state = 'pending' OR (state = 'running' AND taken_at < ?2)"
                   "  ORDER BY id LIMIT 1) "
                   "RETURNING id, (SELECT seed FROM tickets WHERE tickets.id = ticket),"
                   " (SELECT issued_at FROM tickets WHERE tickets.id = ticket), submitted_at, claimed_score, replay");
    take.bind(1, now).bind(2, staleBefore);
    if (!take.step()) return std::nullopt;
    Job job{take.integer(0), std::uint32_t(take.integer(1)), take.integer(2), take.integer(3), take.integer(4),
            take.text(5)};
    // Runs the statement to its end so that the update completes and commits; an error on the way
    // throws instead of returning the job.
    while (take.step()) {
    }
    return job;
}

// Everything up to commit() counts as one change: an exception midway leaves the submission, the
// best and the counts as they were. An accepted verdict for an unknown id changes nothing.
void SqliteStore::finish(std::int64_t id, const Verdict& verdict, Seconds now) {
    std::lock_guard lock(mutex_);
    Transaction transaction(db_);
    if (!verdict.accepted) {
        Statement refuse(db_, "UPDATE submissions SET state = 'refused', reason = ?, replay = NULL WHERE id = ?");
        refuse.bind(1, verdict.reason).bind(2, id).step();
        transaction.commit();
        return;
    }
    Statement who(db_, "SELECT player, name FROM submissions WHERE id = ?");
    who.bind(1, id);
    if (!who.step()) return;
    const std::string player = who.text(0), name = who.text(1);

    Statement accept(db_, "UPDATE submissions SET state = 'accepted', score = ?, good_hits = ? WHERE id = ?");
    accept.bind(1, verdict.score).bind(2, std::int64_t(verdict.goodHits)).bind(3, id).step();

    Statement old(db_, "SELECT score, submission FROM bests WHERE player = ?");
    old.bind(1, player);
    const bool hadBest = old.step();
    // An equal score keeps the older best, so its date and place among ties stay. This submission
    // is still accepted, just without its recording.
    if (hadBest && old.integer(0) >= verdict.score) {
        Statement drop(db_, "UPDATE submissions SET replay = NULL WHERE id = ?");
        drop.bind(1, id).step();
        transaction.commit();
        return;
    }
    if (hadBest) {
        // Both values are copied from the row of the old best before that row is overwritten
        // below.
        const std::int64_t oldScore = old.integer(0), oldSubmission = old.integer(1);
        // Moves the player from one count to another: going from 500 to 700 lowers 500 by one here
        // and raises 700 by one at the end. Without this the player would count twice in every
        // rank below 500.
        Statement uncount(db_, "UPDATE score_counts SET n = n - 1 WHERE score = ?");
        uncount.bind(1, oldScore).step();
        // Removes a score nobody holds any more, so the table grows with distinct best scores and
        // not with submissions.
        Statement prune(db_, "DELETE FROM score_counts WHERE score = ? AND n = 0");
        prune.bind(1, oldScore).step();
        Statement dropOld(db_, "UPDATE submissions SET replay = NULL WHERE id = ?");
        dropOld.bind(1, oldSubmission).step();
    }
    // The player key decides between a first best and a replacement; on conflict all other columns
    // are overwritten, including the name used with this submission.
    Statement best(db_,
                   "INSERT INTO bests(player, submission, name, score, good_hits, achieved_at) VALUES(?, ?, ?, ?, ?, ?) "
                   "ON CONFLICT(player) DO UPDATE SET submission = excluded.submission, name = excluded.name,"
                   " score = excluded.score, good_hits = excluded.good_hits, achieved_at = excluded.achieved_at");
    best.bind(1, player).bind(2, id).bind(3, name).bind(4, verdict.score).bind(5, std::int64_t(verdict.goodHits));
    best.bind(6, now).step();
    Statement count(db_, "INSERT INTO score_counts(score, n) VALUES(?, 1) ON CONFLICT(score) DO UPDATE SET n = n + 1");
    count.bind(1, verdict.score).step();
    transaction.commit();
}

std::optional<SubmissionStatus> SqliteStore::submission(std::int64_t id) {
    std::lock_guard lock(mutex_);
    // The fourth column is true only while this submission is its player's best. The fifth is that
    // player's best score, which may come from another submission, or 0 if there is none.
    Statement find(db_,
                   "SELECT state, reason, score, EXISTS(SELECT 1 FROM bests WHERE submission = submissions.id), "
                   "COALESCE((SELECT score FROM bests WHERE player = submissions.player), 0) "
                   "FROM submissions WHERE id = ?");
    find.bind(1, id);
    if (!find.step()) return std::nullopt;
    SubmissionStatus status{id, stateNamed(find.text(0)), find.text(1), find.integer(2), find.integer(3) != 0};
    // Pending and refused submissions get no standing. rankLocked() is used because mutex_ is
    // already held here.
    if (status.state == State::Accepted) setStanding(status, rankLocked(status.score), find.integer(4));
    return status;
}

std::vector<Entry> SqliteStore::top(int limit) {
    std::lock_guard lock(mutex_);
    Statement list(db_,
                   "SELECT name, score, good_hits, achieved_at, submission FROM bests "
                   "ORDER BY score DESC, achieved_at, submission LIMIT ?");
    // A negative limit would mean no limit to SQLite.
    list.bind(1, std::int64_t(limit));
    std::vector<Entry> entries;
    while (list.step()) {
        Entry entry{0, list.text(0), list.integer(1), int(list.integer(2)), list.integer(3), list.integer(4)};
        // Equal scores share a rank: the first of them is 1 + everyone above it.
        entry.rank = !entries.empty() && entries.back().score == entry.score ? entries.back().rank
                                                                              : std::int64_t(entries.size()) + 1;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Call with mutex_ held. Adds up the players with a higher best and adds 1: with counts 900:1 and
// 700:2, a score of 700 ranks 2 of 3 and 650 ranks 4 of 3, since it is not itself counted.
Rank SqliteStore::rankLocked(std::int64_t score) {
    Statement sum(db_,
                  "SELECT COALESCE(SUM(CASE WHEN score > ? THEN n END), 0), COALESCE(SUM(n), 0) FROM score_counts");
    sum.bind(1, score);
    sum.step();
    return {sum.integer(0) + 1, sum.integer(1)};
}

Rank SqliteStore::rank(std::int64_t score) {
    std::lock_guard lock(mutex_);
    return rankLocked(score);
}

std::optional<std::string> SqliteStore::replay(std::int64_t id) {
    std::lock_guard lock(mutex_);
    Statement find(db_,
                   "SELECT submissions.replay FROM bests JOIN submissions ON submissions.id = bests.submission "
                   "WHERE bests.submission = ?");
    find.bind(1, id);
    // NULL is checked separately because text() would return it as an empty recording.
    if (!find.step() || find.isNull(0)) return std::nullopt;
    return find.text(0);
}

// Gives the players in bests and the total of score_counts side by side; the two agree as long as
// finish() has kept them in step.
Tally SqliteStore::tally() {
    std::lock_guard lock(mutex_);
    Statement count(db_, "SELECT (SELECT COUNT(*) FROM bests), (SELECT COALESCE(SUM(n), 0) FROM score_counts)");
    count.step();
    return {count.integer(0), count.integer(1)};
}

}  // namespace board
