// Replays that say what they are, games recorded one by one, and --verify: the
// built program run as the leaderboard's server and a player would run it.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "scenes/rules.h"
#include "tests/helpers/run_program.h"

namespace {

namespace fs = std::filesystem;
using app_testing::Outcome;
using app_testing::runProgram;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;
using nlohmann::json;

/// The trace's result records as verify's games list spells them (seeds aside).
json resultsOfTrace(const std::string& trace) {
    // A record counts when it splits into six tab-separated fields with "result" second, so
    // "812\tresult\t300\t4\t1\tdeath" gives frame 812, score 300, good_hits 4, wrong_shots 1 and
    // end "death". Other lines are skipped; a number field that does not parse makes std::stol or
    // std::stoi throw, which fails the test.
    json games = json::array();
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        if (f.size() != 6 || f[1] != "result") continue;
        games.push_back({{"frame", std::stol(f[0])},
                         {"score", std::stoi(f[2])},
                         {"good_hits", std::stoi(f[3])},
                         {"wrong_shots", std::stoi(f[4])},
                         {"end", f[5]}});
    }
    return games;
}

/// verify's games without their seeds, to hold against a trace.
json withoutSeeds(json games) {
    // The array is a by-value copy, so the caller's verdict keeps its seeds, which are needed
    // later to match a single game to its session.
    for (auto& game : games) game.erase("seed");
    return games;
}

/// The one JSON line --verify printed; fails the test when there is not exactly one.
json verdictOf(const Outcome& run) {
    // These are EXPECTs because a function that returns a value cannot use ASSERT. After a failure
    // the parse still runs, and its false argument makes malformed text a discarded value instead
    // of an exception.
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    return json::parse(run.out, nullptr, false);
}

std::vector<std::string> gameFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().string());
    // Directory order is unspecified. Sorting makes games[0] the same pick on each run, but the
    // order is that of the path text, not of play, so callers match games by seed.
    std::sort(files.begin(), files.end());
    return files;
}

/// A short session of the built-in player (slow to react, so its games end soon),
/// recorded whole and game by game into `games/`.
struct RecordedSession {
    // The folder has to outlive this object, since `games` keeps paths into it and not the files'
    // contents. `more` goes last on the command line.
    explicit RecordedSession(const TempFolder& dir, unsigned seed, const std::string& more = "") {
        fs::create_directory(dir.path() / "games");
        const Outcome run = runProgram(dir, "--headless --autoplay=1500 --frames 3000 --seed " + std::to_string(seed) +
                                                " --record session.txt --record-games games --trace t.txt "
                                                "--settings played.json " + more);
        EXPECT_EQ(run.status, 0) << run.errors;
        trace = readFile(dir / "t.txt");
        games = gameFilesIn(dir / "games");
    }
    // The trace's whole text, as resultsOfTrace takes it.
    std::string trace;
    // Full paths in sorted order, one for each file the recording left in `games/`.
    std::vector<std::string> games;
};

TEST(Verify, GivesTheResultsAReplayTracesForSessionsAndSingleGames) {
    // Each seed is checked three ways: the live trace against the count of game files, --verify
    // against a replay of the whole session, then each game file against its own replay and
    // against the session's verdict.
    for (unsigned seed : {3u, 11u}) {
        SCOPED_TRACE(seed);
        TempFolder dir("verify-corpus");
        const RecordedSession session(dir, seed);
        const json played = resultsOfTrace(session.trace);
        ASSERT_GE(played.size(), 2u) << "the built-in player's session should hold two ended games";
        ASSERT_EQ(session.games.size(), played.size()) << "one file for each game that ended";

        const json verdict = verdictOf(runProgram(dir, "--verify session.txt"));
        EXPECT_EQ(verdict["rules"], std::string(scenes::kRulesId));
        EXPECT_EQ(verdict["kind"], "session");
        EXPECT_EQ(verdict["seed"], seed);
        // The session as --verify sees it and as --replay traces it, 600 frames past its last event.
        ASSERT_EQ(runProgram(dir, "--headless --replay session.txt --trace replayed.txt --settings r.json").status, 0);
        const json replayed = resultsOfTrace(readFile(dir / "replayed.txt"));
        EXPECT_EQ(withoutSeeds(verdict["games"]), replayed);
        // The recording stops at frame 3000, but the replay runs on past the last event, so a game
        // still open at the end of the recording may finish here. That is why more results than
        // were played are accepted.
        EXPECT_GE(replayed.size(), played.size());

        for (std::size_t i = 0; i < session.games.size(); ++i) {
            const std::string& file = session.games[i];
            SCOPED_TRACE(file);
            const json game = verdictOf(runProgram(dir, "--verify '" + file + "'"));
            EXPECT_EQ(game["kind"], "game");
            ASSERT_EQ(game["games"].size(), 1u);
            ASSERT_EQ(runProgram(dir, "--headless --replay '" + file + "' --trace g.txt --settings g.json").status, 0);
            EXPECT_EQ(withoutSeeds(game["games"]), resultsOfTrace(readFile(dir / "g.txt")));
            // The game on its own ends as it did in the session.
            const auto same = std::find_if(verdict["games"].begin(), verdict["games"].end(), [&](const json& g) {
                // For a single game the verdict's top-level seed is the game's own, while in a
                // session each entry of `games` carries one. Position would not do as a key,
                // because the files are sorted by name.
                return g["seed"] == game["seed"];
            });
            // Has to stop the test, as the loop below dereferences the iterator.
            ASSERT_NE(same, verdict["games"].end());
            // "frame" is left out: a game that began later in the session need not end at the same
            // frame number when it is replayed alone.
            for (const char* key : {"score", "good_hits", "wrong_shots", "end"})
                EXPECT_EQ(game["games"][0][key], (*same)[key]) << key;
        }
    }
}

TEST(Verify, ComputesTheResultAndNeverReadsTheOneAFileClaims) {
    TempFolder dir("verify-tampered");
    const RecordedSession session(dir, 3);
    ASSERT_FALSE(session.games.empty());
    const std::string file = readFile(session.games[0]);
    const json honest = verdictOf(runProgram(dir, "--verify '" + session.games[0] + "'"));

    // The claimed result is a comment for people: raising it changes nothing.
    const std::string claimed = std::regex_replace(file, std::regex("# result [0-9]+ "), "# result 99995 ");
    // regex_replace returns its input unchanged when nothing matches, and the comparison below
    // would then pass without testing anything.
    ASSERT_NE(claimed, file);
    writeFile(dir / "claimed.txt", claimed);
    EXPECT_EQ(verdictOf(runProgram(dir, "--verify claimed.txt")), honest);

    // Touches taken out are a different game.
    std::string fewer;
    std::istringstream lines(file);
    int events = 0;
    for (std::string line; std::getline(lines, line);) {
        // An event line starts with its frame number, so a leading digit tells it from header and
        // comment lines, which are all kept.
        const bool event = !line.empty() && line[0] >= '0' && line[0] <= '9';
        // The counter moves on event lines alone, because || stops at a line that is no event.
        // With five events, the first two stay and the third to fifth are dropped.
        if (!event || ++events <= 2) fewer += line + "\n";
    }
    writeFile(dir / "fewer.txt", fewer);
    EXPECT_NE(verdictOf(runProgram(dir, "--verify fewer.txt"))["games"], honest["games"]);
}

TEST(Verify, WritesNoFileAndReadsTheSettingsWithoutChangingThem) {
    TempFolder dir("verify-writes-nothing");
    const RecordedSession session(dir, 3);
    const std::string settings = "{\"Is_High_Score\": 7000, \"isRunMoreThanOnce\": true}";
    writeFile(dir / "best.json", settings);
    // Recursive, so a file added inside `games/` would show too, and sorted so that two listings
    // can be compared directly.
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Taken after best.json and the recording are in place, so any difference later comes from the
    // --verify runs.
    const auto before = listing();
    // No settings named, an existing file, and a missing one that must not be created.
    for (const char* args : {"--verify session.txt", "--verify session.txt --settings best.json",
                            "--verify session.txt --settings missing.json"}) {
        SCOPED_TRACE(args);
        // The returned verdict is not needed; the call is made for its own checks of status 0 and
        // a single line of output.
        verdictOf(runProgram(dir, args));
        EXPECT_EQ(listing(), before) << "no file is written, not even a lock or a settings file";
        EXPECT_EQ(readFile(dir / "best.json"), settings);
    }
}

TEST(Verify, TheFirstGameOfASessionPlaysOnTheGameSeedAsked) {
    TempFolder dir("verify-game-seed");
    const RecordedSession session(dir, 3, "--game-seed 4242");
    const std::string first = dir / "games/game-4242.txt";
    ASSERT_TRUE(fs::exists(first)) << "the first game's file is named after its seed";
    // The newlines on both sides make this match a whole header line, so a seed of 42420 would not
    // pass.
    EXPECT_NE(readFile(first).find("\ngame-seed 4242\n"), std::string::npos);
    const json whole = verdictOf(runProgram(dir, "--verify session.txt"));
    EXPECT_EQ(whole["games"][0]["seed"], 4242);
    EXPECT_EQ(verdictOf(runProgram(dir, "--verify '" + first + "'"))["seed"], 4242);
    // The same game seed is the same game, whatever session it is played in.
    TempFolder other("verify-game-seed-other");
    // The session seed differs (11 against 3) while the game seed is the same. Comparing the bytes
    // shows that neither the recorded input nor the header of a game file depends on the session.
    const RecordedSession again(other, 11, "--game-seed 4242");
    EXPECT_EQ(readFile(other / "games/game-4242.txt"), readFile(first));
}

/// vantrell-verify, the verifier without SDL, run as runProgram runs the game.
Outcome runVerifier(const TempFolder& dir, const std::string& args) {
    // VANTRELL_VERIFIER is a string literal joined in at compile time. The cd lets relative names
    // in `args` resolve inside the folder, and the && keeps the verifier from running elsewhere if
    // the cd fails.
    const std::string command = "cd '" + dir.path().string() + "' && '" VANTRELL_VERIFIER "' " + args +
                                " >stdout.txt 2>stderr.txt";
    const int raw = std::system(command.c_str());
    Outcome outcome;
    // std::system returns a wait status, not an exit code: on Linux an exit with 2 arrives as 512
    // and is unpacked to 2 here. -1 stands for a shell that did not exit normally.
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = readFile(dir / "stdout.txt");
    outcome.errors = readFile(dir / "stderr.txt");
    // The captured output is removed so that the folder is left as it was before the call.
    fs::remove(dir / "stdout.txt");
    fs::remove(dir / "stderr.txt");
    return outcome;
}

TEST(Verify, TheVerifierWithoutSdlAnswersAsTheGameDoes) {
    TempFolder dir("verifier");
    const RecordedSession session(dir, 3);
    ASSERT_FALSE(session.games.empty());
    // Two inputs that must be refused, one whose frames run backwards (10, then 5) and one
    // recorded under other rules, so that error texts and failing statuses are compared as well as
    // verdicts.
    writeFile(dir / "bad.txt", "seed 1\n10 began 0 1 2\n5 ended 0 1 2\n");
    writeFile(dir / "other.txt", "rules 0123456789abcdef\nseed 1\n");
    for (const std::string& file : {std::string("session.txt"), session.games[0], std::string("bad.txt"),
                                   std::string("other.txt")}) {
        SCOPED_TRACE(file);
        const Outcome game = runProgram(dir, "--verify '" + file + "' --settings played.json");
        const Outcome verifier = runVerifier(dir, "'" + file + "' --settings played.json");
        EXPECT_EQ(verifier.status, game.status);
        EXPECT_EQ(verifier.out, game.out);
        EXPECT_EQ(verifier.errors, game.errors);
    }
    // With no replay named there is no game run to compare with, so the status is checked
    // directly.
    EXPECT_EQ(runVerifier(dir, "").status, 2);
}

TEST(ReplayHeader, ARecordingOfOtherRulesIsRefusedUnlessAskedFor) {
    TempFolder dir("replay-other-rules");
    const RecordedSession session(dir, 11);
    const std::string file = readFile(dir / "session.txt");
    ASSERT_EQ(file.rfind("version ", 0), 0u) << "the header comes first:\n" << file.substr(0, 200);
    // Makes sure the replacement below has a rules line to change; otherwise other.txt would be an
    // ordinary recording.
    ASSERT_NE(file.find("\nrules " + std::string(scenes::kRulesId) + "\n"), std::string::npos);
    writeFile(dir / "other.txt",
              std::regex_replace(file, std::regex("\nrules [^\n]*\n"), "\nrules 0123456789abcdef\n"));

    struct Row {
        std::string args;
        int status;
        std::string error;  // the start of the one line on stderr; empty: none
    };
    // The same mismatch ends --replay with status 2 but --verify with 3, which keeps it apart from
    // the 2 that --verify gives for a malformed file. With --any-rules both accept the recording.
    const std::vector<Row> rows = {
        {"--headless --replay other.txt --frames 10 --settings s.json", 2,
         "replay: other.txt was recorded under rules 0123456789abcdef"},
        {"--headless --replay other.txt --any-rules --frames 10 --settings s.json", 0, ""},
        {"--verify other.txt", 3, "vantrell: --verify: other.txt was recorded under rules 0123456789abcdef"},
        {"--verify other.txt --any-rules", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        const Outcome run = runProgram(dir, row.args);
        EXPECT_EQ(run.status, row.status);
        if (row.error.empty()) {
            EXPECT_EQ(run.errors, "");
        } else {
            // rfind with position 0 looks for a match at the very start, so this is a prefix test
            // and the rest of the message may vary.
            EXPECT_EQ(run.errors.rfind(row.error, 0), 0u) << run.errors;
            EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
            EXPECT_EQ(run.out, "");
        }
    }
    // A recording from before the header (the golden replay has none) plays and verifies.
    const json old = verdictOf(runProgram(dir, "--verify '" VANTRELL_GOLDEN_REPLAY "'"));
    // With no rules line in the file, the verdict still has the key but holds null.
    EXPECT_TRUE(old["rules"].is_null());
    EXPECT_EQ(old["games"].size(), 1u);
}

// The replay reader's bad lines, and files --verify cannot play again.
TEST(Verify, AHostileReplayExitsTwoWithItsLineAndPrintsNothing) {
    TempFolder dir("verify-hostile");
    struct Row {
        std::string text;
        std::string error;  // the start of stderr's one line
    };
    const std::vector<Row> rows = {
        {"seed 1\n10 began 0 1 2\n5 ended 0 1 2\n", "replay:3: "},
        {"seed 1\n1 began 0 nan 2\n", "replay:2: "},
        {"seed 1\n10000001 background\n", "replay:2: "},
        {"seed 1\nrules x\n1 began 0 " + std::string(5000, '9') + " 2\n", "replay:3: "},
        {std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), "replay:1: "},
        {"rules " + std::string(100, 'r') + "\nseed 1\n", "replay:1: "},
        {"seed 1\nsize 0 768\n", "replay:2: "},
        {"seed 1\n1 began 0 1 2\nversion 0.1.0\n", "replay:3: "},
        {"game-seed 1\ngame-seed 2\n", "replay:2: "},
        {"1 began 0 1 2\n", "replay: r.txt names no seed"},
    };
    for (const Row& row : rows) {
        // PrintToString escapes the unprintable bytes, which keeps the trace readable for the
        // binary row.
        SCOPED_TRACE(::testing::PrintToString(row.text));
        writeFile(dir / "r.txt", row.text);
        const Outcome run = runProgram(dir, "--verify r.txt");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errors.rfind(row.error, 0), 0u) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_EQ(run.out, "");
    }
    // A pipe is checked as it plays: a bad line late in it ends the run the same way.
    writeFile(dir / "late.txt", "seed 1\n5 began 0 1 2\n300 ended 0 1 2\n2 began 0 1 2\n");
    const Outcome piped = runProgram(dir, "--verify /dev/stdin", "cat late.txt | ");
    EXPECT_EQ(piped.status, 2);
    EXPECT_EQ(piped.errors.rfind("replay:4: ", 0), 0u) << piped.errors;
    // Although the earlier lines were good, no partial verdict may be printed.
    EXPECT_EQ(piped.out, "");
}

}  // namespace
