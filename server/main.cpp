// vantrell-board: the world leaderboard that re-plays every submitted game.
//   vantrell-board --listen HOST:PORT --db PATH|postgresql://...

#include <httplib.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "server/board.h"
#include "server/http_api.h"
#include "server/open_store.h"

#if __has_include("scenes/rules.h")
#include "scenes/rules.h"
#define VANTRELL_BOARD_RULES std::string(scenes::kRulesId)
#else
// An empty id makes --rules compulsory at start-up.
#define VANTRELL_BOARD_RULES std::string()
#endif

namespace {

// A signal handler takes no context of its own, so the server to stop has to be reachable from a
// global.
httplib::Server* runningServer = nullptr;

void stopOnSignal(int) {
    // Null while no server is listening, in which case the signal does nothing.
    if (runningServer) runningServer->stop();
}

/// The verifier beside this program in the build tree or the installed one.
std::string defaultVerifier(const char* argv0) {
    // The error code form does not throw; where /proc/self/exe cannot be resolved, the folder in
    // argv[0] is used.
    std::error_code error;
    const auto self = std::filesystem::canonical("/proc/self/exe", error);
    const std::filesystem::path here = error ? std::filesystem::path(argv0).parent_path() : self.parent_path();
    // The same folder is tried before the neighbouring app folder, and the first executable match
    // wins.
    for (const auto& candidate : {here / "vantrell-verify", here / "../app/vantrell-verify"})
        if (::access(candidate.c_str(), X_OK) == 0) return std::filesystem::weakly_canonical(candidate).string();
#ifdef VANTRELL_BOARD_VERIFIER
    return VANTRELL_BOARD_VERIFIER;
#else
    return "vantrell-verify";
#endif
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"vantrell-board: the world leaderboard that re-plays every submitted game", "vantrell-board"};
    std::string listen = "127.0.0.1:8080";
    std::string db = "vantrell-board.sqlite";
    board::BoardConfig config;
    config.rules = VANTRELL_BOARD_RULES;
    // hardware_concurrency() may return 0 when the count is unknown, and no workers would mean no
    // verdicts.
    config.workers = int(std::max(1u, std::thread::hardware_concurrency()));
    board::ApiConfig api;
    std::vector<std::string> origins;
    std::string verifier;
    std::string assets;
    // The options use plain seconds, milliseconds and MiB; they are converted into the config
    // after parsing.
    int slackSeconds = 60;
    int answerWithinMs = 2000;
    int memoryMb = 1024;
    int wallMs = 20000;
    int threads = 32;
    cli.add_option("--listen", listen, "HOST:PORT to listen on (port 0: any free one)")->capture_default_str();
    cli.add_option("--db", db, "the store: a SQLite file, or postgresql://...")->capture_default_str();
    cli.add_option("--rules", config.rules, "the rules id recordings must be made under (default: this game's)");
    cli.add_option("--verifier", verifier, "the verifier program (default: vantrell-verify beside this one)");
    cli.add_option("--assets", assets, "the game's asset folder, handed to the verifier");
    cli.add_option("--workers", config.workers, "verifications at once (default: one per core)")->check(CLI::Range(1, 256));
    cli.add_option("--threads", threads, "HTTP requests served at once")->capture_default_str()->check(CLI::Range(2, 1024));
    cli.add_option("--allow-origin", origins, "an origin allowed by CORS (repeatable; * for any)");
    cli.add_option("--address-limit", api.addressPerMinute, "POSTs a minute per client address (0: no limit)")
        ->capture_default_str()->check(CLI::NonNegativeNumber);
    cli.add_option("--player-limit", api.playerPerMinute, "submissions a minute per player key (0: no limit)")
        ->capture_default_str()->check(CLI::NonNegativeNumber);
    cli.add_option("--game-url", api.gameUrl,
                   "the game's page (https://.../index.html): the board's page links each score to its watch view there");
    cli.add_option("--client-address-header", api.addressHeader,
                   "behind a proxy: the header holding the client's address (X-Real-IP)");
    cli.add_option("--verify-cpu-seconds", config.verifier.cpuSeconds, "CPU seconds per verification")
        ->capture_default_str()->check(CLI::Range(1, 3600));
    cli.add_option("--verify-memory-mb", memoryMb, "memory per verification, MiB")
        ->capture_default_str()->check(CLI::Range(64, 65536));
    cli.add_option("--verify-wall-ms", wallMs, "wall time per verification, milliseconds")
        ->capture_default_str()->check(CLI::Range(10, 3600000));
    cli.add_option("--answer-within-ms", answerWithinMs,
                   "how long a submission waits for its verdict before it is answered 202 (and asked after)")
        ->capture_default_str()->check(CLI::Range(0, 60000));
    cli.add_option("--frame-slack-seconds", slackSeconds,
                   "how much longer than the time since its ticket a game may be")
        ->capture_default_str()->check(CLI::Range(0, 3600));
    // Returns from main on a bad option and also after --help, before anything is created.
    CLI11_PARSE(cli, argc, argv);

    if (config.rules.empty()) {
        std::cerr << "vantrell-board: --rules is needed: this build knows no rules id of its own\n";
        return 2;
    }
    // The last colon splits host from port, so a host that itself contains colons stays whole.
    const auto colon = listen.rfind(':');
    // Stays -1 when there is no number to read, so that text such as "host:abc" and a missing port
    // fail the same range check below.
    int port = -1;
    try {
        if (colon != std::string::npos) port = std::stoi(listen.substr(colon + 1));
    } catch (const std::exception&) {
    }
    if (colon == std::string::npos || port < 0 || port > 65535) {
        std::cerr << "vantrell-board: --listen: expected HOST:PORT, got '" << listen << "'\n";
        return 2;
    }
    const std::string host = listen.substr(0, colon);

    config.verifier.program = verifier.empty() ? defaultVerifier(argv[0]) : verifier;
    // Checked at start-up, so that a wrong path stops the program here and not at the first
    // submission.
    if (::access(config.verifier.program.c_str(), X_OK) != 0) {
        std::cerr << "vantrell-board: the verifier '" << config.verifier.program << "' cannot be run\n";
        return 2;
    }
    if (!assets.empty()) config.verifier.arguments = {"--assets", assets};
    // Shifting by 20 turns MiB into bytes: 1024 becomes 1073741824. The widening comes first, as
    // the largest allowed value would not fit in an int.
    config.verifier.memoryBytes = std::uint64_t(memoryMb) << 20;
    config.verifier.wallMilliseconds = wallMs;
    // At 60 frames a second, the default of 60 seconds gives 3600 frames.
    config.slackFrames = slackSeconds * 60;
    config.answerWithin = std::chrono::milliseconds(answerWithinMs);
    api.allowedOrigins.insert(origins.begin(), origins.end());

    // The recordings are written for the verifier into a folder of our own, by names of ours.
    std::string work = (std::filesystem::temp_directory_path() / "vantrell-board-XXXXXX").string();
    // mkdtemp() replaces the X's in place, so the string must be writable and holds the real
    // folder name afterwards.
    if (!::mkdtemp(work.data())) {
        std::cerr << "vantrell-board: cannot make a work folder in " << std::filesystem::temp_directory_path() << '\n';
        return 1;
    }
    config.verifier.workFolder = work;

    std::unique_ptr<board::Store> store;
    try {
        store = board::openStore(db);
    } catch (const std::exception& error) {
        std::cerr << "vantrell-board: --db: " << error.what() << '\n';
        // From here on the folder exists, so an early return has to remove it.
        std::filesystem::remove_all(work);
        return 1;
    }

    int status = 0;
    {
        // The order of declaration matters: at the end of the block the server goes first, then
        // the routes it calls, then the board, which joins its workers. The store outlives all
        // three.
        board::Board leaderboard(*store, config);
        board::HttpApi routes(leaderboard, api);
        httplib::Server server;
        // A submission occupies one of these threads while it waits for its verdict, so the count
        // also limits how many can wait at once. The server owns the returned pool.
        server.new_task_queue = [threads] { return new httplib::ThreadPool(std::size_t(threads)); };
        server.set_tcp_nodelay(true);  // an answer goes out whole, not after a delayed ACK
        routes.install(server);
        // Port 0 lets the system choose, and the call returns the port it got. A fixed port
        // reports only success or failure, so both are brought to one form: the port, or a
        // negative number.
        const int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
        if (bound < 0) {
            std::cerr << "vantrell-board: cannot listen on " << listen << '\n';
            status = 1;
        } else {
            // Set before the handlers are installed, so that a signal arriving right afterwards
            // finds the server. SIGPIPE is ignored because a client that hangs up during a write
            // would otherwise end the process.
            runningServer = &server;
            ::signal(SIGINT, stopOnSignal);
            ::signal(SIGTERM, stopOnSignal);
            ::signal(SIGPIPE, SIG_IGN);
            std::cout << "vantrell-board: listening on http://" << host << ':' << bound << '/' << std::endl;
            // Blocks here until stop() is called from the signal handler or listening fails.
            if (!server.listen_after_bind()) status = 1;
            // Cleared while the server still exists, so a late signal does not reach a destroyed
            // object.
            runningServer = nullptr;
        }
    }
    // Runs after the block above has joined the workers, so no verification is still using the
    // folder.
    std::filesystem::remove_all(work);
    return status;
}
