// A writer killed at any moment leaves the store readable and never loses a value
// it had already written.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "tests/helpers/temp_folder.h"

namespace {

using testing_support::readFile;
using testing_support::TempFolder;

// Runs in the forked child until it is killed: ever larger values, as fast as it can.
// After its first write it says so on `ready`, so every round kills a writer that
// has made progress, however slow the disk is today.
[[noreturn]] void writeForever(const std::string& path, int ready) {
    engine::setLogSink([](const std::string&) {});
    engine::Settings store(path);
    int value = store.getInt("Is_High_Score");
    store.setInt("Is_High_Score", ++value);
    const char byte = 1;
    if (::write(ready, &byte, 1) != 1) ::_exit(3);
    for (;;) store.setInt("Is_High_Score", ++value);
}

TEST(SettingsKill, AKilledWriterNeverLeavesAnUnreadableFileOrAnOlderValue) {
    TempFolder folder;
    const std::string path = folder / "settings.json";
    engine::Settings(path).setInt("Is_High_Score", 0);

    std::mt19937 random(20240611u);
    // A write takes about a millisecond (two fsyncs), so a round sees a few writes and is
    // killed somewhere inside one.
    std::uniform_int_distribution<int> microseconds(0, 10000);
    int lastSeen = 0;
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0) << "fork failed";
        if (writer == 0) writeForever(path, ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the writer died before its first write";
        ::close(ready[0]);
        ::close(ready[1]);

        std::this_thread::sleep_for(std::chrono::microseconds(microseconds(random)));
        ASSERT_EQ(::kill(writer, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself in round " << round;

        const std::string bytes = readFile(path);
        ASSERT_FALSE(bytes.empty()) << "empty store after round " << round;
        const auto parsed = nlohmann::json::parse(bytes, nullptr, false);
        ASSERT_TRUE(parsed.is_object()) << "unreadable store after round " << round << ":\n" << bytes;
        ASSERT_TRUE(parsed.contains("Is_High_Score") && parsed["Is_High_Score"].is_number_integer());
        const int value = parsed["Is_High_Score"].get<int>();
        ASSERT_GE(value, lastSeen) << "a written value was lost in round " << round;
        lastSeen = value;
    }
    EXPECT_GE(lastSeen, kRounds) << "each round's writer finished at least one write before its kill";
    EXPECT_FALSE(std::filesystem::exists(path + ".corrupt"));
}

}  // namespace
