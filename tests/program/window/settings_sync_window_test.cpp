// A game in a window never waits for the disk on its frame loop: strace of one the
// built-in player plays shows the settings writes' fsync calls, all of them on a thread
// other than the main one. Skips, saying why, without a display or strace, or where
// strace may not trace.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/helpers/running_game.h"
#include "tests/helpers/temp_folder.h"

namespace {

using app_testing::whyNoWindowTest;
using testing_support::linesOf;
using testing_support::readFile;
using testing_support::TempFolder;

TEST(WindowSettings, NoFsyncRunsOnTheMainThread) {
    if (const std::string why = whyNoWindowTest({"strace"}); !why.empty()) GTEST_SKIP() << why;
    if (std::system("strace -qq -o /dev/null true > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot trace a program here (ptrace is not allowed)";

    TempFolder dir("window-fsync");
    // The launch saves, and the built-in player's first good hits save again.
    const std::string command = "cd '" + dir.path().string() +
                                "' && SDL_AUDIODRIVER=dummy strace -f --seccomp-bpf -qq -o st.txt"
                                " -e trace=execve,fsync,fdatasync '" VANTRELL_PROGRAM
                                "' --autoplay --seed 7 --frames 420 --settings s.json --renderer software"
                                " > output.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(dir / "output.txt");

    // Each line starts with the thread's id; the main thread's is the process's, the one that ran execve.
    std::string mainThread;
    int syncs = 0;
    std::vector<std::string> onMain;
    for (const std::string& line : linesOf(readFile(dir / "st.txt"))) {
        const std::string thread = line.substr(0, line.find(' '));
        if (mainThread.empty() && line.find(" execve(\"" VANTRELL_PROGRAM "\"") != std::string::npos)
            mainThread = thread;
        if (line.find(" fsync(") == std::string::npos && line.find(" fdatasync(") == std::string::npos) continue;
        ++syncs;
        if (thread == mainThread) onMain.push_back(line);
    }
    ASSERT_FALSE(mainThread.empty()) << readFile(dir / "st.txt");
    EXPECT_GE(syncs, 2) << "a settings write flushes the file and its folder";
    EXPECT_TRUE(onMain.empty()) << onMain.size() << " on the main thread, the first: " << onMain.front();
    EXPECT_NE(readFile(dir / "s.json").find("\"isRunMoreThanOnce\": true"), std::string::npos)
        << "the file holds what the game saved";
}

}  // namespace
