#pragma once
// The store in PostgreSQL, for several instances on several machines sharing one
// database: each takes verification jobs with SELECT ... FOR UPDATE SKIP LOCKED, and a
// verdict locks its player's row for the moment it changes the best and the counts.

#include <memory>
#include <string>

#include "server/store.h"

namespace board {

class PostgresqlStore final : public Store {
public:
    /// Connects (a libpq URI) and makes the tables; throws std::runtime_error with the reason.
    explicit PostgresqlStore(const std::string& uri, int connections = 8);
    ~PostgresqlStore() override;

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
    struct Pool;
    class Lease;
    std::unique_ptr<Pool> pool_;
};

}  // namespace board
