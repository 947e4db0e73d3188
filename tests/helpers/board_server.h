#pragma once
// The board's tests' parts: a real vantrell-board on a free 127.0.0.1 port with a store
// of its own, the store opened beside it (to issue tickets dated in the past), and game
// recordings made by the game's built-in player on a chosen seed.

#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <pqxx/pqxx>
#include <string>
#include <thread>
#include <vector>

#include "server/open_store.h"
#include "server/store.h"
#include "tests/helpers/temp_folder.h"

namespace board_testing {

using nlohmann::json;

inline board::Seconds now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

/// The PostgreSQL server binaries' folder (the newest installed), or "" when there is none.
inline std::string postgresqlBin() {
    std::string best;
    std::error_code ec;
    for (std::filesystem::directory_iterator entry("/usr/lib/postgresql", ec), end; !ec && entry != end;
         entry.increment(ec)) {
        const auto bin = entry->path() / "bin";
        if (std::filesystem::exists(bin / "initdb") && bin.string() > best) best = bin.string();
    }
    return best;
}

/// A PostgreSQL of the test's own, in a temporary folder, started with initdb and pg_ctl
/// as an unprivileged user (nobody, when the test runs as root), reached on a Unix socket
/// in that folder only; one per test program, stopped when it ends.
class PostgresqlCluster {
public:
    PostgresqlCluster() : folder_("board-postgresql") {
        const std::string bin = postgresqlBin();
        const std::string dir = folder_.path().string();
        std::string as;
        if (::geteuid() == 0) {
            // PostgreSQL never runs as root.
            std::filesystem::permissions(folder_.path(), std::filesystem::perms::all);
            const int rc = std::system(("chown nobody '" + dir + "'").c_str());
            if (rc != 0) throw std::runtime_error("cannot give " + dir + " to nobody");
            as = "setpriv --reuid=nobody --regid=nogroup --clear-groups -- ";
        }
        stop_ = as + "'" + bin + "/pg_ctl' -D '" + dir + "/data' -m immediate stop >/dev/null 2>&1";
        run(as + "'" + bin + "/initdb' -D '" + dir + "/data' -U board --auth=trust -E UTF8 --no-sync >'" + dir +
            "/initdb.log' 2>&1");
        run(as + "'" + bin + "/pg_ctl' -D '" + dir + "/data' -l '" + dir + "/server.log' -w -o \"-c listen_addresses='' -k '" +
            dir + "' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200\" start >/dev/null");
        uri_ = "postgresql:///postgres?host=" + dir + "&user=board";
    }
    ~PostgresqlCluster() { (void)std::system(stop_.c_str()); }

    /// A fresh database's URI.
    std::string newDatabase() {
        static std::atomic<int> made{0};
        const std::string name = "board_" + std::to_string(++made);
        pqxx::connection connection(uri_);
        pqxx::nontransaction(connection).exec("CREATE DATABASE " + name);
        return "postgresql:///" + name + "?host=" + folder_.path().string() + "&user=board";
    }

    static PostgresqlCluster& shared() {
        static PostgresqlCluster cluster;
        return cluster;
    }

private:
    void run(const std::string& command) {
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("PostgreSQL did not start: " + command + "\n" +
                                     testing_support::readFile(folder_ / "initdb.log") +
                                     testing_support::readFile(folder_ / "server.log"));
    }
    testing_support::TempFolder folder_;
    std::string uri_, stop_;
};

/// Skips every test of the program when it runs on PostgreSQL and the server is not installed.
class PostgresqlEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (postgresqlBin().empty())
            GTEST_SKIP() << "PostgreSQL's server is not installed (scripts/test installs the postgresql package)";
        if (std::system("command -v setpriv >/dev/null") != 0 && ::geteuid() == 0)
            GTEST_SKIP() << "no setpriv to run PostgreSQL as an unprivileged user";
    }
};

/// A vantrell-board process, stopped (SIGTERM, then SIGKILL) when it goes.
class BoardServer {
public:
    /// Starts it on `db` (a SQLite file of the test's folder unless given) with the extra arguments.
    explicit BoardServer(std::vector<std::string> extra = {}, std::string db = "") : folder_("board") {
#ifdef VANTRELL_BOARD_ON_POSTGRESQL
        db_ = db.empty() ? PostgresqlCluster::shared().newDatabase() : db;
#else
        db_ = db.empty() ? folder_ / "board.sqlite" : db;
#endif
        std::vector<std::string> words = {VANTRELL_BOARD, "--listen", "127.0.0.1:0", "--db", db_};
        words.insert(words.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        // A request refused before its body is sent may meet a closed socket: an error, not a signal.
        ::signal(SIGPIPE, SIG_IGN);
        const std::string errors = folder_ / "stderr.txt";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that crashed
            ::dup2(out[1], 1);
            const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0) ::dup2(err, 2);
            ::close(out[0]);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // Its first line says where it listens.
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        const auto colon = line.rfind(':');
        if (line.find("listening on http://127.0.0.1:") == std::string::npos || colon == std::string::npos)
            throw std::runtime_error("vantrell-board did not start: '" + line + "' " +
                                     testing_support::readFile(errors));
        port_ = std::stoi(line.substr(colon + 1));
    }
    ~BoardServer() {
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    BoardServer(const BoardServer&) = delete;
    BoardServer& operator=(const BoardServer&) = delete;

    int port() const { return port_; }
    std::unique_ptr<httplib::Client> client() const {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", port_);
        client->set_read_timeout(30, 0);
        return client;
    }
    /// The store the server uses, opened a second time.
    board::Store& store() {
        if (!store_) store_ = board::openStore(db_);
        return *store_;
    }
    /// A ticket for `seed` issued `age` seconds ago (so a game of that length fits in it).
    std::string ticket(std::uint32_t seed, board::Seconds age = 3600, board::Seconds lifetime = 24 * 3600) {
        static std::atomic<int> made{0};
        char id[33];
        std::snprintf(id, sizeof id, "%016llx%08x%08x", static_cast<unsigned long long>(now()), unsigned(::getpid()),
                      unsigned(++made));
        store().addTicket({id, seed, now() - age, now() - age + lifetime});
        return id;
    }

private:
    testing_support::TempFolder folder_;
    std::string db_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::unique_ptr<board::Store> store_;
};

/// The result of a request: its status, its JSON body (null when it is not JSON) and headers.
struct Answer {
    int status = 0;
    json body;
    httplib::Headers headers;
};

inline Answer answerOf(const httplib::Result& result) {
    Answer answer;
    if (!result) return answer;
    answer.status = result->status;
    answer.body = json::parse(result->body, nullptr, false);
    if (answer.body.is_discarded()) answer.body = nullptr;
    answer.headers = result->headers;
    return answer;
}

inline Answer postJson(const BoardServer& server, const std::string& path, const json& body) {
    return answerOf(server.client()->Post(path.c_str(), body.dump(), "application/json"));
}

inline Answer get(const BoardServer& server, const std::string& path) {
    return answerOf(server.client()->Get(path.c_str()));
}

/// A submission's verdict: the answer itself, or, when the board is still judging it (a
/// 202: a loaded machine or a sanitizer build can take longer than the two seconds the
/// board waits), the submission asked after until it is judged.
inline Answer judged(const BoardServer& server, Answer answer) {
    const auto waiting = [](const Answer& a) {
        const std::string state = a.body.is_object() ? a.body.value("status", "") : "";
        return state == "pending" || state == "running";
    };
    if (!waiting(answer)) return answer;
    const std::string path = "/v1/submissions/" + std::to_string(answer.body.value("id", 0));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waiting(answer) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        answer = get(server, path);
    }
    return answer;
}

/// Sends a score and waits for its verdict.
inline Answer submit(const BoardServer& server, const json& body) {
    return judged(server, postJson(server, "/v1/scores", body));
}

/// A game of the built-in player on `seed`, recorded as the game records one game:
/// made once per seed and kept for the test program's run.
inline std::string gameRecording(std::uint32_t seed, int reactionMs = 1000) {
    static testing_support::TempFolder folder("board-recordings");
    static std::mutex mutex;
    static std::map<std::pair<std::uint32_t, int>, std::string> made;
    {
        std::lock_guard lock(mutex);
        if (auto it = made.find({seed, reactionMs}); it != made.end()) return it->second;
    }
    const std::string dir = folder / ("seed-" + std::to_string(seed) + "-" + std::to_string(reactionMs));
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/game-" + std::to_string(seed) + ".txt";
    // Most first games end within 8000 frames of the start; a long one gets more.
    for (const int frames : {8000, 60000}) {
        const std::string command = std::string("'") + VANTRELL_PROGRAM + "' --headless --autoplay=" +
                                    std::to_string(reactionMs) + " --game-seed " + std::to_string(seed) +
                                    " --frames " + std::to_string(frames) + " --record-games '" + dir +
                                    "' --settings '" + dir + "/settings.json' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("the game did not run: " + command);
        if (std::filesystem::exists(file)) break;
    }
    const std::string recording = testing_support::readFile(file);
    if (recording.empty()) throw std::runtime_error("no recording of a game on seed " + std::to_string(seed));
    std::lock_guard lock(mutex);
    made[{seed, reactionMs}] = recording;
    return recording;
}

/// What the game's own verifier makes of a recording (its JSON line, or null when it refuses it).
inline json verifyLocally(const std::string& recording) {
    static testing_support::TempFolder folder("board-verify");
    static std::atomic<int> n{0};
    const std::string path = folder / ("r" + std::to_string(++n) + ".txt");
    testing_support::writeFile(path, recording);
    const std::string command = std::string("'") + VANTRELL_VERIFY + "' '" + path + "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
        if (::pclose(pipe) != 0) return nullptr;
    }
    return json::parse(out, nullptr, false);
}

/// The score a recording re-plays to, by the game's own verifier.
inline std::int64_t scoreOf(const std::string& recording) {
    return verifyLocally(recording).at("games").at(0).at("score").get<std::int64_t>();
}

}  // namespace board_testing
