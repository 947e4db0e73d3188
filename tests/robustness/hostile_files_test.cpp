// Hostile and careless files around the built program: a second copy on the same
// settings file, odd things given as settings, assets, outputs and replays. Each
// case is a small fixture made here; the program must neither hang, nor grow without
// bound, nor harm a file, and must say what is wrong in one line.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/engine/settings.h"
#include "tests/app/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using app_testing::readText;
using app_testing::TempFolder;
using app_testing::writeText;

struct Outcome {
    int status = -1;
    std::string errors;  // what the program wrote on stderr
};

/// Runs the built program in `dir`; a run that outlives `seconds` is stopped (status -1).
Outcome runProgram(const TempFolder& dir, const std::string& args, int seconds = 60) {
    const std::string errors = dir / "stderr.txt";
    const std::string command = "cd '" + dir.path().string() + "' && timeout -s KILL " + std::to_string(seconds) +
                                " '" VANTRELL_PROGRAM "' " + args + " >/dev/null 2>'" + errors + "'";
    const int raw = std::system(command.c_str());
    Outcome run;
    run.status = WIFEXITED(raw) && WEXITSTATUS(raw) != 137 ? WEXITSTATUS(raw) : -1;
    run.errors = readText(errors);
    fs::remove(errors);
    return run;
}

long lineCount(const std::string& text) { return static_cast<long>(std::count(text.begin(), text.end(), '\n')); }

int savedBest(const std::string& path) {
    const auto json = nlohmann::json::parse(readText(path), nullptr, false);
    if (!json.is_object() || !json.contains("Is_High_Score") || !json["Is_High_Score"].is_number_integer()) return -1;
    return json["Is_High_Score"].get<int>();
}

TEST(TwoCopies, ASecondCopyOnTheSameSettingsIsRefusedAndTouchesNothing) {
    TempFolder dir("two-copies");
    const std::string settings = dir / "settings.json";
    const std::string saved = R"({"Is_High_Score": 500, "isRunMoreThanOnce": true})";
    writeText(settings, saved);

    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        ::execl(VANTRELL_PROGRAM, VANTRELL_PROGRAM, "--headless", "--autoplay=100", "--seed", "2", "--frames",
                "100000000", "--settings", settings.c_str(), "--trace", (dir / "first.txt").c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Its trace is opened after its lock is taken: once the trace has a line, the lock is held.
    const std::string firstTrace = dir / "first.txt";
    bool held = false;
    for (int look = 0; look < 2000 && !held; ++look) {
        held = !readText(firstTrace).empty();
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(engine::SettingsLock(settings).state(), engine::SettingsLock::State::HeldElsewhere);
    ASSERT_TRUE(held) << "the first copy never started";

    const Outcome second =
        runProgram(dir, "--headless --autoplay=100 --frames 600 --settings settings.json --trace t.txt --record r.txt "
                        "--dump 1:d.json");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(lineCount(second.errors), 1) << second.errors;
    EXPECT_NE(second.errors.find("another copy of the game is using the settings file 'settings.json'"),
              std::string::npos)
        << second.errors;
    for (const char* output : {"t.txt", "r.txt", "d.json"})
        EXPECT_FALSE(fs::exists(dir / output)) << "the refused copy made " << output;
    EXPECT_GE(savedBest(settings), 500);

    const Outcome separate = runProgram(dir, "--headless --frames 30 --settings other.json");
    EXPECT_EQ(separate.status, 0) << "a copy on another settings file runs beside it: " << separate.errors;

    ASSERT_EQ(::kill(first, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_GE(savedBest(settings), 500) << "the first copy's best is intact";
    const Outcome after = runProgram(dir, "--headless --frames 30 --settings settings.json");
    EXPECT_EQ(after.status, 0) << "the killed copy's lock is gone: " << after.errors;
}

}  // namespace
