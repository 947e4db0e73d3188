// The built program, run as a player or a script would run it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/helpers/run_program.h"
#include "scenes/rules.h"

namespace {

using app_testing::Outcome;
using app_testing::runProgram;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::writeFile;

/// The width and height in a PNG's header, or {0, 0} when it is not a PNG.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& path) {
    const std::string bytes = readFile(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto be32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(bytes[at])) << 24 | std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
               std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint32_t(std::uint8_t(bytes[at + 3]));
    };
    return {be32(16), be32(20)};
}

TEST(Program, HeadlessRunWritesTraceAndScreenshotsOfTheVisibleSize) {
    TempFolder dir("program-shots");
    Outcome run = runProgram(dir, "--headless --frames 120 --trace t.txt --screenshot 60:s.png --settings settings.json");
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_FALSE(readFile(dir / "t.txt").empty());
    EXPECT_EQ(pngSize(dir / "s.png"), (std::pair<std::uint32_t, std::uint32_t>{1024, 768}));

    Outcome sized = runProgram(dir, "--headless --size 640x480 --frames 1 --screenshot 0:first.png "
                                    "--screenshot 1:second.png --settings settings.json");
    ASSERT_EQ(sized.status, 0) << sized.errors;
    EXPECT_EQ(pngSize(dir / "first.png"), (std::pair<std::uint32_t, std::uint32_t>{640, 480}));
    EXPECT_EQ(pngSize(dir / "second.png"), (std::pair<std::uint32_t, std::uint32_t>{640, 480}));
}

TEST(Program, WithoutSettingsTheBestScoreIsKeptInTheUsersDataFolder) {
    TempFolder dir("program-default-settings");
    const std::string home = dir / "home";
    const std::string data = dir / "data";
    struct Case {
        std::string environment;
        std::string file;
    };
    for (const Case& c : {Case{"env HOME='" + home + "' XDG_DATA_HOME='" + data + "' ",
                               data + "/vantrell/Vantrell/settings.json"},
                          Case{"env -u XDG_DATA_HOME HOME='" + home + "' ",
                               home + "/.local/share/vantrell/Vantrell/settings.json"}}) {
        SCOPED_TRACE(c.file);
        const Outcome run = runProgram(dir, "--headless --frames 2", c.environment);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(readFile(c.file).find("\"isRunMoreThanOnce\": true"), std::string::npos) << readFile(c.file);
    }
}

TEST(Program, EveryRunWritesOneStartLineAndStartsWithTheSoundOn) {
    TempFolder dir("program-restart");
    // The first run switches the sound off: the switch stands at (800, 94) on a 1024x768 screen.
    writeFile(dir / "mute.txt", "5 began 0 800 94\n5 ended 0 800 94\n");
    const std::string common = " --headless --size 1024x768 --frames 10 --settings settings.json ";
    const Outcome first = runProgram(dir, common + "--verbose --replay mute.txt --trace t1.txt");
    ASSERT_EQ(first.status, 0) << first.errors;
    ASSERT_NE(readFile(dir / "t1.txt").find("5\taudio\tmusic_volume\t0.0\n"), std::string::npos)
        << "the replay missed the sound switch: has it moved?";
    const Outcome second = runProgram(dir, common + "-v --trace t2.txt");
    ASSERT_EQ(second.status, 0) << second.errors;
    const std::string trace = readFile(dir / "t2.txt");
    EXPECT_NE(trace.find("0\taudio\teffects_volume\t1.0\n0\taudio\tmusic_volume\t1.0\n"), std::string::npos)
        << "the sound switch is not saved: a new run starts with the sound on\n" << trace;

    for (const Outcome* run : {&first, &second}) {
        std::istringstream lines(run->errors);
        int startLines = 0;
        for (std::string line; std::getline(lines, line);) startLines += line.rfind("main: ", 0) == 0;
        EXPECT_EQ(startLines, 1) << "one system-log line under the tag \"main\" per verbose run:\n" << run->errors;
    }
}

// A minute of play: the game's own lines stay off the terminal unless asked for; a
// problem reaches it either way, as one line.
TEST(Program, StandardErrorHoldsProblemsAndTheGamesLinesOnlyWithVerbose) {
    TempFolder dir("program-quiet");
    writeFile(dir / "damaged.json", "{ not json");
    struct Row {
        std::string args;
        bool gameLines;
        std::string problems;  // the non-game lines expected, in order
    };
    const std::vector<Row> rows = {
        {"--settings s1.json", false, ""},
        {"--settings s2.json --verbose", true, ""},
        {"--settings damaged.json", false,
         "vantrell: settings: damaged.json is not a JSON object; kept it as damaged.json.corrupt and starting empty\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args);
        Outcome run = runProgram(dir, "--headless --seed 3 --frames 3600 --autoplay --trace t.txt " + row.args);
        ASSERT_EQ(run.status, 0) << run.errors;
        ASSERT_NE(readFile(dir / "t.txt").find("\tlog\tCall_Kild_Rober(...)\n"), std::string::npos)
            << "the trace lost the game's lines";
        std::istringstream lines(run.errors);
        std::string problems;
        int gameLines = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("vantrell: ", 0) == 0) problems += line + "\n";
            else gameLines += line.find("Rober") != std::string::npos || line.rfind("main: ", 0) == 0;
        }
        EXPECT_EQ(problems, row.problems);
        if (row.gameLines) EXPECT_GT(gameLines, 10) << run.errors;
        else EXPECT_EQ(run.errors, row.problems);
    }
}

TEST(Program, BadInputExitsWithStatusTwoBeforeAnythingStarts) {
    TempFolder dir("program-bad");
    writeFile(dir / "bad.txt", "5 began 0 10 10\n2 ended 0 10 10\n");
    struct Row {
        std::string args;
        std::string firstLine;  // the whole first line, or its start
    };
    const std::vector<Row> rows = {
        {"--replay bad.txt", "replay:2: "},
        {"--size 0x0", "vantrell: --size: expected WxH with 1..16384, got '0x0'"},
        {"--no-such-option", "vantrell: "},
        {"--assets missing-folder", "vantrell: --assets: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args);
        Outcome run = runProgram(dir, "--headless --trace t.txt --record r.txt --screenshot 0:s.png " + row.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errors.rfind(row.firstLine, 0), 0u) << run.errors;
        ASSERT_FALSE(run.errors.empty());
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
        for (const char* file : {"t.txt", "r.txt", "s.png"}) EXPECT_FALSE(std::filesystem::exists(dir / file)) << file;
    }
}

TEST(Program, NoDisplayMeansStatusTwoAndAPointerToHeadless) {
    TempFolder dir("program-nodisplay");
    Outcome run =
        runProgram(dir, "--frames 10 --trace t.txt --settings settings.json", "env -u DISPLAY -u WAYLAND_DISPLAY ");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("--headless"), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(dir / "t.txt"));
}

TEST(Program, TheNetworkLibrariesAreLoadedOnlyForAWorldBoard) {
    TempFolder dir("program-no-board-no-network");
    // The dynamic loader names every library it loads (on standard error).
    const std::string common = "--headless --frames 30 --settings settings.json ";
    const Outcome alone = runProgram(dir, common + "--board off", "env LD_DEBUG=libs ");
    EXPECT_EQ(alone.status, 0) << alone.errors;
    EXPECT_NE(alone.errors.find("libSDL2"), std::string::npos) << "the loader said nothing";
    EXPECT_EQ(alone.errors.find("libcurl"), std::string::npos) << "no board: libcurl is not even loaded";
    // Nothing listens on the discard port: the board's first ask fails, and the game plays on.
    const Outcome boarded = runProgram(dir, common + "--board http://127.0.0.1:9", "env LD_DEBUG=libs ");
    EXPECT_EQ(boarded.status, 0) << boarded.errors;
    EXPECT_NE(boarded.errors.find("libcurl.so.4"), std::string::npos) << "on a board, libcurl is opened";
}

/// The SHA-256 of a file in hex, as sha256sum prints it; empty when it cannot be computed.
std::string sha256Of(const TempFolder& dir, const std::string& file) {
    const std::string command = "cd '" + dir.path().string() + "' && sha256sum '" + file + "' >sum.txt";
    if (std::system(command.c_str()) != 0) return {};
    const std::string line = readFile(dir / "sum.txt");
    return line.substr(0, line.find(' '));
}

// The game's behaviour, pinned across compilers, flags and libraries: a build that
// plays this replay any differently is a different game. When a change is meant to
// alter it, the new value goes in with that change and says why, and the rules id
// (scenes/rules.h), the digest's first 16 digits, changes with it: replays recorded
// under the old rules are then known for what they are.
TEST(Program, TheGoldenReplaysTraceKeepsItsSha256) {
    TempFolder dir("program-golden");
    const std::string replay = VANTRELL_GOLDEN_REPLAY;
    const std::string args = "--headless --size 1024x768 --frames 1150 --settings s.json --trace t.txt --replay '" +
                             replay + "'";
    Outcome run = runProgram(dir, args);
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string trace = readFile(dir / "t.txt");
    ASSERT_NE(trace.find("\tscene\tPlay_Area\n"), std::string::npos) << "the replay never reached a game";
    const std::string digest = sha256Of(dir, "t.txt");
    EXPECT_EQ(digest, "5337921abe722fd66ac8a7aa73df3972f5b2b92499dad36d33c9795e23966d54")
        << "the game plays the golden replay differently; to see its trace: vantrell " << args;
    EXPECT_EQ(digest.substr(0, scenes::kRulesId.size()), scenes::kRulesId)
        << "the rules changed: scenes/rules.h's kRulesId must become the new digest's first "
        << scenes::kRulesId.size() << " digits";
    // Written off the frame loop, the file the run leaves still holds its last values.
    EXPECT_EQ(readFile(dir / "s.json"),
              "{\n  \"Is_High_Score\": 25,\n  \"Is_Score\": 25,\n  \"isRunMoreThanOnce\": true\n}\n");
}

TEST(Program, RecordedPlayReplaysToTheSameTraceEveryTime) {
    TempFolder dir("program-replay");
    const std::string common = " --headless --frames 900 ";
    Outcome played = runProgram(dir, common + "--seed 7 --autoplay --record r.txt --trace t1.txt --settings s1.json");
    ASSERT_EQ(played.status, 0) << played.errors;
    // The seed comes from the file's seed line, or from --seed.
    Outcome replayed = runProgram(dir, common + "--replay r.txt --trace t2.txt --settings s2.json");
    ASSERT_EQ(replayed.status, 0) << replayed.errors;
    Outcome again = runProgram(dir, common + "--seed 7 --replay r.txt --trace t3.txt --settings s3.json");
    ASSERT_EQ(again.status, 0) << again.errors;

    const std::string first = readFile(dir / "t1.txt");
    ASSERT_NE(first.find("\ttouch\t"), std::string::npos) << "the built-in player touched nothing";
    EXPECT_TRUE(first == readFile(dir / "t2.txt")) << "the replay's trace differs from the recorded run's";
    EXPECT_TRUE(readFile(dir / "t2.txt") == readFile(dir / "t3.txt")) << "two replays differ";
}

}  // namespace
