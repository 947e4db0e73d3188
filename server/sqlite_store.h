#pragma once
// The store in one SQLite file (WAL, one connection behind a lock): the default, for one
// machine.

#include <memory>
#include <mutex>
#include <string>

#include "server/store.h"

struct sqlite3;

namespace board {

class SqliteStore final : public Store {
public:
    /// Opens (or makes) the file and its tables; throws std::runtime_error with the reason.
    explicit SqliteStore(const std::string& path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    void addTicket(const Ticket& ticket) override;
    ClaimResult claimAndSubmit(const NewSubmission& submission) override;
    std::optional<Job> takeJob(Seconds now, Seconds staleBefore) override;
    void finish(std::int64_t id, const Verdict& verdict, Seconds now) override;
    std::optional<SubmissionStatus> submission(std::int64_t id) override;
    std::vector<Entry> top(int limit) override;
    Rank rank(std::int64_t score) override;
    std::optional<std::string> replay(std::int64_t id) override;
    Tally tally() override;

private:
    class Statement;
    void exec(const char* sql);
    Rank rankLocked(std::int64_t score);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace board
