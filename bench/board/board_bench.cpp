// The leaderboard's speed: top and rank answers at a million stored bests, and
// recordings verified a second by one worker (one core), through the real server.
//   board_bench --board PATH --db PATH|postgresql://... [--bests N] [--requests N]
//               [--verify-corpus DIR] [--verify-rounds N]
// The store is filled directly (N players with scores as the game gives them), then
// vantrell-board is started on it; the corpus folder holds game recordings named
// game-<seed>.txt (vantrell --record-games makes them).

#include <httplib.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/open_store.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// board and db must be given. An empty corpus skips the verification timing, and rounds is how
// many times the whole corpus is submitted.
struct Options {
    std::string board, db, corpus;
    long bests = 1000000;
    int requests = 2000;
    int rounds = 2;
};

bool isPostgresql(const std::string& db) { return db.rfind("postgres", 0) == 0; }

/// N bests with scores of 5 a good hit, spread as players' bests are (most low, few high).
void fill(const std::string& db, long bests) {
    board::openStore(db);  // makes the tables
    // Scores follow from n alone, so every fill gives the same data, from 0 to 4995. For n = 1 the
    // factors are 919 and 3, and 5 * 919 * 3 / 7 is 1969 in integer division. The casts matter in
    // PostgreSQL: n is a 32-bit integer there, and n * 104729 passes that range well before a
    // million.
    const std::string sql =
        "INSERT INTO bests(player, submission, name, score, good_hits, achieved_at) "
        "SELECT 'p' || n, n, 'player ' || n, 5 * ((CAST(n AS BIGINT) * 7919) % 1000) * ((CAST(n AS BIGINT) * 104729) % 7 + 1) / 7, 0, 1767000000 + n "
        "FROM generate_series(1, " + std::to_string(bests) + ") AS n;";
    // One row for each distinct score with the number of bests holding it. It is counted from
    // bests, so it must run after the insert above.
    const std::string counts =
        "INSERT INTO score_counts(score, n) SELECT score, COUNT(*) FROM bests GROUP BY score;";
    if (isPostgresql(db)) {
        pqxx::connection connection(db);
        pqxx::work tx(connection);
        // Emptying and refilling share one transaction, so a failure on the way leaves the earlier
        // rows in place.
        tx.exec("TRUNCATE bests, score_counts");
        // The bests stand for submissions that are not there: no foreign-key check.
        tx.exec("SET LOCAL session_replication_role = replica");
        tx.exec(sql);
        tx.exec(counts);
        tx.commit();
        // PostgreSQL refuses VACUUM inside a transaction block, so this runs after the commit and
        // outside any transaction. ANALYZE gives the query planner statistics for the new rows.
        pqxx::nontransaction(connection).exec("VACUUM ANALYZE");
        return;
    }
    sqlite3* handle = nullptr;
    sqlite3_open(db.c_str(), &handle);
    // SQLite has no generate_series built in: a recursive count stands in.
    std::string series = "WITH RECURSIVE generate_series(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM generate_series WHERE n < " +
                         std::to_string(bests) + ") ";
    std::string fillSql = sql;
    // The recursive query is itself named generate_series with a column n, so the call with its
    // arguments becomes a plain table name. The text searched for must match the one built in sql
    // exactly, or find returns npos and replace throws.
    fillSql.replace(fillSql.find("FROM generate_series(1, " + std::to_string(bests) + ") AS n"),
                    std::string("FROM generate_series(1, " + std::to_string(bests) + ") AS n").size(),
                    "FROM generate_series");
    // The WITH clause has to stand between the INSERT's column list and its SELECT, so the
    // statement is cut at the first SELECT and series is put in there. The deletes let a store be
    // filled again without clashing with its old rows.
    const std::string script = "BEGIN; DELETE FROM bests; DELETE FROM score_counts; " +
                               fillSql.substr(0, fillSql.find("SELECT")) + series + fillSql.substr(fillSql.find("SELECT")) +
                               counts + " COMMIT; ANALYZE;";
    char* error = nullptr;
    if (sqlite3_exec(handle, script.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::cerr << "board_bench: filling the store: " << (error ? error : "?") << '\n';
        std::exit(1);
    }
    sqlite3_close(handle);
}

// Runs the leaderboard server as a child process for as long as the object lives. The constructor
// returns once the server has printed its first line, from which the port is read.
struct Server {
    pid_t pid = -1;
    int port = 0;
    Server(const Options& options, std::vector<std::string> extra) {
        // Port 0 lets the system choose a free port, so a run can't clash with a server already
        // listening.
        std::vector<std::string> words = {options.board, "--listen", "127.0.0.1:0", "--db", options.db,
                                          "--address-limit", "0", "--player-limit", "0"};
        words.insert(words.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        // argv points into the strings of words, so words must not change from here until execv
        // has used them.
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) std::exit(1);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], 1);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        port = std::stoi(line.substr(line.rfind(':') + 1));
    }
    ~Server() { stop(); }
    /// Stops it and returns the CPU seconds it and its verifiers used.
    double stop() {
        // After a first stop the pid is -1, so the destructor can safely follow an explicit call,
        // and a second call returns 0.
        if (pid < 0) return 0;
        ::kill(pid, SIGTERM);
        rusage usage{};
        int status = 0;
        ::wait4(pid, &status, 0, &usage);
        pid = -1;
        auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
};

// Sends one request at a time over a kept connection, so per_second reflects the latency of single
// requests and not what the server could do for many clients at once.
void timeQueries(const Options& options, const Server& server) {
    httplib::Client client("127.0.0.1", server.port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    // The fixed seed asks for the same ranks in the same order on every run, which keeps runs
    // comparable. The scores asked for go from 0 to 4995 in steps of 5, the range that fill
    // produces.
    std::mt19937 random(7);
    for (const char* what : {"top", "rank"}) {
        std::vector<double> ms;
        const auto start = Clock::now();
        for (int i = 0; i < options.requests; ++i) {
            const std::string path = std::string(what) == "top" ? "/v1/top?limit=100"
                                                                : "/v1/rank?score=" + std::to_string(5 * (random() % 1000));
            const auto before = Clock::now();
            const auto result = client.Get(path.c_str());
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
            if (!result || result->status != 200) {
                std::cerr << "board_bench: " << path << " failed\n";
                std::exit(1);
            }
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Percentiles are read by position in the sorted times: with 2000 requests the median is
        // entry 1000 and the p99 entry 1980. The total time was taken before this sort.
        std::sort(ms.begin(), ms.end());
        std::printf("%-4s bests=%ld requests=%d per_second=%.0f median_ms=%.3f p99_ms=%.3f\n", what, options.bests,
                    options.requests, options.requests / seconds, ms[ms.size() / 2], ms[ms.size() * 99 / 100]);
    }
}

// Returns the rest of the first line that starts with "rules ", six characters in, or an empty
// string if there is none.
std::string rulesOf(const std::string& recording) {
    std::istringstream lines(recording);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("rules ", 0) == 0) return line.substr(6);
    return "";
}

// Submits every recording rounds times to a server with one worker and reports both wall time and
// CPU time. Tickets are written straight into the store that the server also uses, so the run
// doesn't have to ask the server for them.
void timeVerification(const Options& options) {
    std::vector<std::pair<std::uint32_t, std::string>> corpus;
    for (const auto& entry : std::filesystem::directory_iterator(options.corpus)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("game-", 0) != 0) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // stoul stops at the first character that is not a digit, so game-123.txt gives seed 123.
        corpus.emplace_back(std::uint32_t(std::stoul(name.substr(5))), text.str());
    }
    if (corpus.empty()) {
        std::cerr << "board_bench: no game-<seed>.txt in " << options.corpus << '\n';
        std::exit(1);
    }
    // One worker is one core verifying; the clients keep it busy.
    Server server(options, {"--workers", "1"});
    auto store = board::openStore(options.db);
    std::vector<json> bodies;
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    long made = 0;
    for (int round = 0; round < options.rounds; ++round)
        for (const auto& [seed, recording] : corpus) {
            char id[33];
            // 8 + 8 + 16 hex digits and the terminator fill the 33 bytes. The process id and time
            // set runs apart; the counter sets submissions within a run apart, even when a
            // recording is repeated.
            std::snprintf(id, sizeof id, "%08x%08x%016lx", unsigned(::getpid()), unsigned(now), ++made);
            store->addTicket({id, seed, now - 3600, now + 3600});
            // The counter also gives every submission its own player key. The score of 0 holds the
            // place until the loop below reads the claimed one.
            bodies.push_back({{"ticket", id}, {"name", "bench"}, {"player_key", "bench-player-" + std::to_string(made) + "-key"},
                              {"rules", rulesOf(recording)}, {"score", 0}, {"replay", recording}});
        }
    // The claimed scores, read off the recordings' closing comment (the game's own).
    for (auto& body : bodies) {
        const std::string& text = body["replay"].get_ref<const std::string&>();
        const auto at = text.rfind("# result ");
        // "# result " is nine characters long, and stol reads the number right after it. A
        // recording without that comment keeps the score 0.
        if (at != std::string::npos) body["score"] = std::stol(text.substr(at + 9));
    }
    // The clock starts once the files are read and the tickets stored, so none of that counts.
    const auto start = Clock::now();
    std::vector<std::thread> clients;
    std::atomic<std::size_t> next{0};
    std::atomic<int> accepted{0};
    for (int c = 0; c < 8; ++c)
        clients.emplace_back([&] {
            httplib::Client client("127.0.0.1", server.port);
            client.set_read_timeout(60, 0);
            // next++ hands each index to exactly one thread, so no body is sent twice. A thread
            // ends when its index reaches the size.
            for (std::size_t i; (i = next++) < bodies.size();) {
                const auto result = client.Post("/v1/scores", bodies[i].dump(), "application/json");
                if (result && result->status == 200) ++accepted;
            }
        });
    for (auto& client : clients) client.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The server's CPU with its verifiers' (the children it waited for), and the time
    // its children took before the first submission (none: it verifies only these).
    const double cpu = server.stop();
    // The rates count all submissions, accepted or not, so compare accepted with recordings before
    // using them. With 40 recordings, 8 s of wall time and 6 s of CPU, they are 5 a second for the
    // worker, 150 ms of CPU each and 7 a second per core.
    std::printf("verify recordings=%zu accepted=%d seconds=%.2f per_second_one_worker=%.0f cpu_ms_each=%.2f "
                "per_second_per_core=%.0f\n",
                bodies.size(), accepted.load(), seconds, double(bodies.size()) / seconds,
                1000 * cpu / double(bodies.size()), double(bodies.size()) / cpu);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--board") options.board = value;
        else if (name == "--db") options.db = value;
        else if (name == "--bests") options.bests = std::stol(value);
        else if (name == "--requests") options.requests = std::stoi(value);
        else if (name == "--verify-corpus") options.corpus = value;
        else if (name == "--verify-rounds") options.rounds = std::stoi(value);
        else {
            std::cerr << "board_bench: unknown option " << name << '\n';
            return 2;
        }
    }
    if (options.board.empty() || options.db.empty()) {
        std::cerr << "usage: board_bench --board PATH --db PATH|postgresql://... [--bests N] [--requests N] "
                     "[--verify-corpus DIR] [--verify-rounds N]\n";
        return 2;
    }
    // Verification comes first because fill empties the bests; it therefore runs on the store as
    // found, not on the million rows.
    if (!options.corpus.empty()) timeVerification(options);
    // --bests 0 leaves the store unfilled and skips the query timing.
    if (options.bests > 0) {
        fill(options.db, options.bests);
        Server server(options, {});
        timeQueries(options, server);
    }
    return 0;
}
