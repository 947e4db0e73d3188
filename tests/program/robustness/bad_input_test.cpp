// Bad input the game must survive. At the start: command lines and replay files
// that give one message and status 2 before anything starts (the rows the
// command-line tests do not have). At run time, in the built program: a damaged
// or unusable settings file, a missing or corrupt image, a missing font or
// sound, no audio device. The game plays on, says what is wrong in one log line,
// and keeps the best score it makes.

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/cli.h"
#include "tests/helpers/run_program.h"
#include "tests/helpers/command_line.h"
#include "tests/helpers/temp_folder.h"
#include "tests/helpers/trace_records.h"

namespace {

namespace fs = std::filesystem;
using testing_support::parseArgs;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

TEST(BadStart, MoreCommandLinesAndReplaysGiveOneMessageAndStatusTwo) {
    TempFolder dir("bad-start");
    fs::create_directory(dir.path() / "a-folder");
    struct Row {
        std::string replay;  // written to r.txt and passed with --replay when not empty
        std::vector<std::string> args;
        std::string fragment;
    };
    const std::vector<Row> rows = {
        {"1 began 0 abc 5\n", {}, "replay:1: "},
        {"1 began 0 5 -inf\n", {}, "replay:1: "},
        {"99999999999999 began 0 1 1\n", {}, "replay:1: "},
        {"3 began 0 1 1\n3 ended 0 1 1\n2 background\n", {}, "replay:3: "},
        {"", {"--replay", dir / "a-folder"}, "replay:"},
        {"", {"--dump", "-1:" + (dir / "d.json")}, "--dump"},
        {"", {"--dump", "5:" + (dir / "a-folder")}, "--dump"},
        {"", {"--frames", "99999999999999999999"}, "--frames"},
        {"", {"--frames", "1e3"}, "--frames"},
        {"", {"--seed", ""}, "--seed"},
        {"", {"--size", "1024x768x2"}, "--size"},
        {"", {"--size", "1024X768"}, "--size"},
        {"", {"--game-seed", "-1"}, "--game-seed"},
        {"", {"--record-games", dir / "no-such-folder"}, "--record-games: "},
        {"", {"--record-games", dir / "r.txt"}, "--record-games: "},
        {"", {"--verify", dir / "r.txt", "--trace", dir / "t.txt"},
         "--verify: plays the file on its own; leave out --trace"},
        {"", {"--verify", dir / "r.txt", "--replay", dir / "r.txt"}, "--verify: "},
        {"", {"--verify", dir / "a-folder"}, "replay:"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = row.args;
        if (!row.replay.empty()) {
            writeFile(dir / "r.txt", row.replay);
            args.insert(args.begin(), {"--replay", dir / "r.txt"});
        }
        SCOPED_TRACE(::testing::PrintToString(args));
        const app::CommandLine result = parseArgs(args);
        EXPECT_EQ(result.outcome, app::CommandLine::Outcome::Error);
        EXPECT_EQ(result.exitStatus(), 2);
        EXPECT_NE(result.message.find(row.fragment), std::string::npos) << result.message;
        EXPECT_EQ(result.message.find('\n'), std::string::npos) << result.message;
    }
}

TEST(BadStart, AnEmptyReplayIsFine) {
    TempFolder dir("empty-replay");
    writeFile(dir / "r.txt", "");
    const app::CommandLine result = parseArgs({"--replay", dir / "r.txt"});
    ASSERT_EQ(result.outcome, app::CommandLine::Outcome::Run) << result.message;
    ASSERT_TRUE(result.options.replayReader);
    EXPECT_EQ(result.options.replayReader->peek(), nullptr);
}

struct Outcome {
    int status = -1;
    std::vector<std::string> log;  // the trace's log lines
    bool played = false;           // a game ran and a good hit was scored
};

/// Runs the built program and reads its trace. `prefix` goes before the program (an env call, say).
Outcome runTraced(const TempFolder& dir, const std::string& args, const std::string& prefix = "") {
    const std::string trace = dir / "trace.txt";
    Outcome run;
    run.status = app_testing::runProgram(dir, args + " --trace '" + trace + "'", prefix).status;
    bool game = false;
    for (const std::string& line : testing_support::linesOf(readFile(trace))) {
        const testing_support::TraceRecord record = testing_support::parseTraceLine(line);
        if (record.kind == "log") run.log.push_back(record.fields);
        if (record.text.rfind("scene\tPlay_Area", 0) == 0) game = true;
        if (game && record.kind == "log" && record.fields.rfind("Is_Score===5", 0) == 0) run.played = true;
    }
    return run;
}

long linesWith(const Outcome& run, const std::string& fragment) {
    long count = 0;
    for (const auto& line : run.log) count += line.find(fragment) != std::string::npos;
    return count;
}

/// The saved best score in a settings file, or -1 when the file is not a JSON object holding one.
int savedBest(const std::string& path) {
    const auto json = nlohmann::json::parse(readFile(path), nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("Is_High_Score") ||
        !json["Is_High_Score"].is_number_integer())
        return -1;
    return json["Is_High_Score"].get<int>();
}

/// A headless game played by the built-in player for 25 seconds.
const std::string kPlay = "--headless --autoplay=100 --seed 1 --frames 1500";

TEST(BadRunTime, ADamagedOrUnusableSettingsFileIsSaidOnceAndTheGamePlaysAndSavesOn) {
    struct Row {
        const char* name;
        std::function<std::string(const TempFolder&)> prepare;  // returns the --settings path
        std::string logged;                                     // the one log line says this
        bool saves;                                             // the best score reaches the file
    };
    auto file = [](std::string bytes) {
        return [bytes](const TempFolder& dir) {
            writeFile(dir / "settings.json", bytes);
            return dir / "settings.json";
        };
    };
    const std::vector<Row> rows = {
        {"empty", file(""), "is not a JSON object", true},
        {"garbage", file("\x7f" "ELF\x01\x01 not settings"), "is not a JSON object", true},
        {"a JSON array", file("[1, 2, 3]"), "is not a JSON object", true},
        {"a best score of the wrong type", file(R"({"isRunMoreThanOnce": true, "Is_High_Score": "135"})"),
         "\"Is_High_Score\" holds a value of type string", true},
        {"a best score out of range", file(R"({"isRunMoreThanOnce": true, "Is_High_Score": 3000000000})"),
         "\"Is_High_Score\" holds an integer outside the int range", true},
        {"a folder",
         [](const TempFolder& dir) {
             fs::create_directory(dir.path() / "settings.json");
             return dir / "settings.json";
         },
         "is a folder, not a regular file", false},
        {"in a read-only folder",
         [](const TempFolder& dir) {
             fs::create_directory(dir.path() / "locked");
             fs::permissions(dir.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
             return dir / "locked/settings.json";
         },
         "values are kept in memory for this run", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (std::string(row.name) == "in a read-only folder" && ::geteuid() == 0) {
            std::printf("skipped \"%s\": root writes into read-only folders\n", row.name);
            continue;
        }
        TempFolder dir("bad-settings");
        const std::string settings = row.prepare(dir);
        const Outcome run = runTraced(dir, kPlay + " --settings '" + settings + "'");
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.played) << "no game was played and scored";
        EXPECT_EQ(linesWith(run, row.logged), 1) << "one log line says what is wrong";
        if (row.saves) {
            EXPECT_GE(savedBest(settings), 5) << "the best score made in this run is saved";
        }
        fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::add);
        if (fs::exists(dir.path() / "locked")) fs::permissions(dir.path() / "locked", fs::perms::owner_all);
    }
}

struct AssetRow {
    const char* name;
    const char* file;  // the asset taken away or spoilt, if any
    bool corrupt;      // spoilt rather than taken away
    std::string env;   // the environment of the run
    std::string logged;
};

/// Runs the game with a copy of the assets, one of them taken away or spoilt.
void expectPlaysOn(const AssetRow& row, const std::string& args, const std::string& runner = "") {
    SCOPED_TRACE(row.name);
    TempFolder dir("bad-assets");
    fs::copy(VANTRELL_TEST_ASSETS, dir.path() / "assets", fs::copy_options::recursive);
    if (row.file && row.corrupt) writeFile(dir / ("assets/" + std::string(row.file)), "not an image at all");
    else if (row.file) fs::remove(dir.path() / "assets" / row.file);

    const Outcome run = runTraced(dir, args + " --autoplay=100 --seed 1 --assets assets --settings settings.json",
                                   "env " + row.env + runner);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.played) << "no game was played and scored";
    EXPECT_EQ(linesWith(run, row.logged), 1) << "one log line says what is wrong";
    EXPECT_GE(savedBest(dir / "settings.json"), 5);
}

TEST(BadRunTime, AMissingOrBrokenImageOrFontIsSaidOnceAndTheGamePlaysOn) {
    const AssetRow rows[] = {
        {"a missing image", "Cop.png", false, "", "missing image: Cop.png"},
        {"a corrupt image", "Blood.png", true, "", "missing image: Blood.png"},
        {"a missing font", "COASBL_.TTF", false, "", "missing font: COASBL_.TTF"},
    };
    for (const auto& row : rows) expectPlaysOn(row, "--headless --frames 1500");
}

// Sounds are loaded only where there is an audio device: in a window.
TEST(BadRunTime, AWindowWithAMissingSoundOrNoAudioDevicePlaysOnSilently) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1 && xvfb-run -a true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no private X server (xvfb-run) here";
    const AssetRow rows[] = {
        {"a missing sound", "Shout_bulets.mp3", false, "SDL_AUDIODRIVER=dummy ",
         "audio: cannot load sound \"Shout_bulets.mp3\""},
        {"no audio device", nullptr, false, "SDL_AUDIODRIVER=no-such-device ", "audio: no audio device"},
    };
    for (const auto& row : rows) expectPlaysOn(row, "--frames 420", "xvfb-run -a ");
}

}  // namespace
