// The game on the world board, end to end: a real vantrell-board on a free port with
// SQLite, the built program run headless by the built-in player (a headless run waits
// in its frame for the board's answers, so each run goes the same way).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "app/board/identity.h"
#include "tests/helpers/board_server.h"
#include "tests/helpers/run_program.h"
#include "tests/helpers/temp_folder.h"
#include "tests/helpers/trace_records.h"

namespace {

using app_testing::Outcome;
using app_testing::runProgram;
using board_testing::BoardServer;
using nlohmann::json;
using testing_support::readFile;
using testing_support::TempFolder;

// A headless game is played in far less time than it shows, and a loaded machine can take
// longer to judge it than the two seconds a board waits before it answers "still checking".
const std::vector<std::string> kLenientBoard = {"--frame-slack-seconds", "3600", "--answer-within-ms", "15000"};

std::string boardUrl(int port) { return "http://127.0.0.1:" + std::to_string(port); }

/// The trace's lines that hold `text`.
std::vector<std::string> linesWith(const std::string& trace, const std::string& text) {
    std::vector<std::string> found;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
}

/// The first game's result record: its frame and its score.
std::pair<long, std::int64_t> firstResult(const std::string& trace) {
    // A record starts with its frame, kind and score, split by tabs, which >> skips as white
    // space: 812, result, 40 gives {812, 40}. Without a result both are -1, so a test can tell by
    // a frame above 0 that a game ended.
    const auto results = linesWith(trace, "\tresult\t");
    if (results.empty()) return {-1, -1};
    std::istringstream fields(results.front());
    long frame = 0;
    std::string kind;
    std::int64_t score = 0;
    fields >> frame >> kind >> score;
    return {frame, score};
}

// Throws when the text is no JSON or has no games list, so an outbox that was emptied must still
// hold an empty list.
json gamesIn(const std::string& outboxFile) { return json::parse(readFile(outboxFile)).at("games"); }

// The player and outbox files that the tests read take their names from settings.json, so renaming
// it here means renaming them too.
constexpr const char* kAutoplayed = "--headless --autoplay=1000 --frames 9000 --settings settings.json --trace t.txt";

TEST(WorldBoard, AGameOfTheBuiltInPlayerIsAcceptedWithTheScoreTheGameShowedAndItsRankIsOnTheBoard) {
    BoardServer server(kLenientBoard);
    TempFolder dir("world-board");
    std::filesystem::create_directories(dir / "games");
    const Outcome run = runProgram(dir, std::string(kAutoplayed) + " --name Ada --record-games games --board " +
                                            boardUrl(server.port()));
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "") << "the terminal stays quiet";

    const std::string trace = readFile(dir / "t.txt");
    const long ended = firstResult(trace).first;
    ASSERT_GT(ended, 0) << "no game ended";
    // The board keeps the player's best game: the best the game showed, as the game recorded it.
    std::int64_t best = -1;
    // 9000 frames can hold several games, so the highest result is looked for. The 7 skips the
    // word result and its tab, and stoll stops after the number.
    for (const std::string& line : linesWith(trace, "\tresult\t"))
        best = std::max<std::int64_t>(best, std::stoll(line.substr(line.find("result\t") + 7)));
    // One row even if several games were sent, as the player has one place; hence the rank of 1 of
    // 1 expected below.
    const json top = board_testing::get(server, "/v1/top").body.at("top");
    ASSERT_EQ(top.size(), 1u) << trace.substr(0, 2000);
    EXPECT_EQ(top.at(0).at("name"), "Ada");
    EXPECT_EQ(top.at(0).at("score").get<std::int64_t>(), best) << "the board's score is the one the game showed";
    // What went to the board is the game's own recording, which --record-games still writes beside it.
    const auto sent = server.client()->Get(top.at(0).at("replay").get<std::string>().c_str());
    ASSERT_TRUE(sent);
    // The prefix with its space is 10 characters long, so substr(10) leaves the seed: a line
    // "game-seed 77" leads to games/game-77.txt.
    const std::string seedLine = linesWith(sent->body, "game-seed ").at(0);
    EXPECT_EQ(sent->body, readFile(dir / ("games/game-" + seedLine.substr(10) + ".txt")));

    // The score board says so: checking, then the world rank, while the first board is up.
    const auto checking = linesWith(trace, "world line: Checking...");
    const auto ranked = linesWith(trace, "world line: World #1 of 1");
    ASSERT_FALSE(checking.empty());
    ASSERT_FALSE(ranked.empty());
    // stol reads the frame number at the line's start. Checking must appear in the very frame the
    // first game ended in; the rank may come one frame later at most, because the run waits for
    // the board's answer.
    EXPECT_EQ(std::stol(checking.front()), ended);
    EXPECT_LE(std::stol(ranked.front()), ended + 1);

    const std::string player = readFile(dir / "settings.player.json");
    const std::string key = json::parse(player).at("player_key");
    EXPECT_TRUE(board_client::validPlayerKey(key)) << player;
    EXPECT_EQ(trace.find(key), std::string::npos) << "the player key never reaches a log";
    EXPECT_TRUE(gamesIn(dir / "settings.outbox.json").empty());
    const std::string settings = readFile(dir / "settings.json");
    EXPECT_EQ(json::parse(settings).size(), 3u) << "the settings hold their three keys alone: " << settings;
}

/// A front for the board that hands out one of its tickets and then answers as a board
/// that went down behind it would: 503 for everything.
class FailingFront {
public:
    explicit FailingFront(const BoardServer& board) {
        server_.Post("/v1/tickets", [&board, this](const httplib::Request&, httplib::Response& res) {
            // Set first, so that the early return and a board that gives no answer both end in
            // 503.
            res.status = 503;
            // The counter's old value decides: the first request sees 0 and is passed on, the
            // second sees 1 and stops here. Requests are handled on the server's own threads,
            // hence the atomic.
            if (handedOut_++ > 0) return;
            if (const auto answer = board.client()->Post("/v1/tickets", "{}", "application/json")) {
                // The board's own answer is handed on, so the ticket is one the real board issued
                // and can still take when a later start sends the game straight to it.
                res.status = answer->status;
                res.set_content(answer->body, "application/json");
            }
        });
        server_.Post("/v1/scores", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
        // Binding comes before the thread starts, so the port is known to the constructor, while
        // listen_after_bind blocks in its own thread. The wait below holds the constructor until
        // the server runs, so neither a request nor a stop can come too early.
        port_ = server_.bind_to_any_port("127.0.0.1");
        listening_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~FailingFront() {
        // This makes listen_after_bind return; joining first would wait for good.
        server_.stop();
        listening_.join();
    }
    int port() const { return port_; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::atomic<int> handedOut_{0};
    std::thread listening_;
};

TEST(WorldBoard, ASubmissionWhileTheBoardIsDownWaitsInTheOutboxAndALaterStartDeliversIt) {
    BoardServer server(kLenientBoard);
    TempFolder dir("world-board-down");
    std::int64_t score = -1;
    {
        // The block ends the front before the later start. The front must not outlive the server,
        // since its ticket handler calls it.
        FailingFront front(server);
        const Outcome run = runProgram(dir, std::string(kAutoplayed) + " --board " + boardUrl(front.port()));
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        const std::string trace = readFile(dir / "t.txt");
        // The front gives out one ticket, so one game can wait in the outbox: the first, whose
        // score is looked for there and then on the board.
        score = firstResult(trace).second;
        EXPECT_TRUE(linesWith(trace, "world line: World").empty());
    }
    const json waiting = gamesIn(dir / "settings.outbox.json");
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting.at(0).at("score").get<std::int64_t>(), score);
    EXPECT_TRUE(board_testing::get(server, "/v1/top").body.at("top").empty());

    // Ten frames without the built-in player: nobody plays a new game, so a score that reaches the
    // board must come from the outbox.
    const Outcome later = runProgram(dir, "--headless --frames 10 --settings settings.json --trace t2.txt --board " +
                                              boardUrl(server.port()));
    ASSERT_EQ(later.status, 0) << later.errors;
    const json top = board_testing::get(server, "/v1/top").body.at("top");
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top.at(0).at("score").get<std::int64_t>(), score);
    EXPECT_TRUE(gamesIn(dir / "settings.outbox.json").empty());
}

TEST(WorldBoard, ASubmissionTheServerRefusesIsDroppedWithOneLogLineAndNeverSentAgain) {
    BoardServer server(kLenientBoard);
    TempFolder dir("world-board-refused");
    constexpr std::uint32_t kSeed = 4242;
    // The ticket and the recording share the seed, so the score, 5 too high, is what the board has
    // to refuse.
    const std::string recording = board_testing::gameRecording(kSeed);
    const std::int64_t claimed = board_testing::scoreOf(recording) + 5;  // the outbox file tampered with
    // The outbox as the program reads it: a games list, here with one entry. It expires in an
    // hour, so its age is no reason to drop it before the board has judged it.
    const json outbox{{"games", json::array({{{"ticket", server.ticket(kSeed)},
                                               {"expires_at", board_testing::now() + 3600},
                                               {"score", claimed},
                                               {"name", "Eve"},
                                               {"replay", recording}}})}};
    testing_support::writeFile(dir / "settings.outbox.json", outbox.dump());

    const std::string args = "--headless --frames 10 --settings settings.json --board " + boardUrl(server.port());
    const Outcome run = runProgram(dir, args + " --trace t.txt");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const auto refused = linesWith(readFile(dir / "t.txt"), "world board:");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("refused"), std::string::npos) << refused[0];
    EXPECT_TRUE(gamesIn(dir / "settings.outbox.json").empty());
    EXPECT_TRUE(board_testing::get(server, "/v1/top").body.at("top").empty());

    // The same folder and board, but a trace of its own, so the first start's line cannot be taken
    // for a second sending.
    const Outcome again = runProgram(dir, args + " --trace t2.txt");
    ASSERT_EQ(again.status, 0) << again.errors;
    EXPECT_TRUE(linesWith(readFile(dir / "t2.txt"), "world board:").empty()) << "sent again";
}

TEST(WorldBoard, WithoutABoardAGameMakesNoFileButTheSettingsAndNoWorldLine) {
    TempFolder dir("world-board-off");
    const Outcome run = runProgram(dir, kAutoplayed);
    ASSERT_EQ(run.status, 0) << run.errors;
    // The list is exact, so a player or outbox file made without a board fails here.
    EXPECT_EQ(testing_support::namesIn(dir.path()),
              (std::vector<std::string>{"settings.json", "settings.json.lock", "t.txt"}));
    const std::string trace = readFile(dir / "t.txt");
    // Without a finished game, the missing world lines below would prove nothing.
    ASSERT_GT(firstResult(trace).first, 0);
    EXPECT_TRUE(linesWith(trace, "world").empty());
    EXPECT_EQ(readFile(dir / "t.txt").find("World_Label"), std::string::npos);
}

TEST(WorldBoard, ABadBoardOrNameIsOneMessageAndStatusTwo) {
    TempFolder dir("world-board-options");
    // One fault to a row: the ftp scheme, no host, a space in the host, a board together with a
    // replay, a name without a board, an empty name, and a name of 17 characters.
    const std::string rows[] = {
        "--board ftp://example.org",
        "--board http://",
        "--board 'http://exa mple.org'",
        "--board http://example.org --replay nowhere.txt",
        "--name Ada",
        "--board http://127.0.0.1:9 --name ''",
        "--board http://127.0.0.1:9 --name seventeen-letters",
    };
    for (const std::string& args : rows) {
        const Outcome run = runProgram(dir, "--headless --frames 1 --settings s.json " + args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << args << ": " << run.errors;
    }
    // The options are refused before a file is made, even the s.json that the runs name.
    EXPECT_TRUE(testing_support::namesIn(dir.path()).empty());
}

}  // namespace
