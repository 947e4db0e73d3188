// The built program in a real window (ctest runs this under a private Xvfb when
// it can): a click on the play button starts a game and Escape pauses it, all
// seen in the trace; a second copy on the same settings shows a message box and
// exits. Skips, saying why, without a display or xdotool.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/key_mapper.h"
#include "temp_folder.h"

namespace {

using app_testing::readText;
using app_testing::TempFolder;
using namespace std::chrono_literals;

/// The game started in its own window from `dir`; stopped (SIGTERM) when it goes out of scope.
class RunningGame {
public:
    explicit RunningGame(const TempFolder& dir) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        const int out = ::open((dir / "output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(127);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::execl(VANTRELL_PROGRAM, VANTRELL_PROGRAM, "--trace", "t.txt", "--settings", "s.json", "--renderer",
                "software", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ~RunningGame() { stop(); }
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;

    pid_t pid() const { return pid_; }
    /// Asks it to quit as closing the window would, and returns its exit status.
    int stop() {
        if (pid_ <= 0) return status_;
        ::kill(pid_, SIGTERM);
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        pid_ = -1;
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status_;
    }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

/// The first line a shell command prints.
std::string firstLine(const std::string& command) {
    std::string line;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        if (std::fgets(buffer, sizeof buffer, pipe)) line = buffer;
        ::pclose(pipe);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

/// Waits up to `limit` for `done`; the limit is only how long a broken run may take to fail.
template <class Done>
bool waitFor(Done done, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

TEST(WindowProgram, AClickOnPlayStartsAGameAndEscapePausesIt) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display: ctest runs this under a private Xvfb when xvfb is installed (scripts/setup does)";
    if (std::system("command -v xdotool > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed (scripts/setup installs it)";

    TempFolder dir("window-program");
    RunningGame game(dir);
    ASSERT_GT(game.pid(), 0);
    const std::string trace = dir / "t.txt";
    auto traced = [&](const std::string& record) { return readText(trace).find(record) != std::string::npos; };

    const std::string window = firstLine("timeout 20 xdotool search --sync --pid " + std::to_string(game.pid()));
    ASSERT_FALSE(window.empty()) << "no window appeared\n" << readText(dir / "output.txt");
    ASSERT_TRUE(waitFor([&] { return traced("\tscene\tMainScreen\n"); })) << readText(trace);

    // The play button's centre, design point (489, 210), in the 1024x768 window (y down).
    ASSERT_EQ(std::system(("xdotool mousemove --window " + window + " 489 558 click 1").c_str()), 0);
    ASSERT_TRUE(waitFor([&] { return traced("\tscene\tPlay_Area\n"); }))
        << "no game began after the click\n" << readText(trace);

    // Escape does nothing while the fade runs, so it is pressed until its touch shows.
    const std::string escape = "\ttouch\tbegan\t" + std::to_string(app::KeyMapper::touchId(engine::Key::Escape)) + "\t";
    ASSERT_TRUE(waitFor([&] {
        if (traced(escape)) return true;
        std::system(("xdotool key --window " + window + " Escape").c_str());
        std::this_thread::sleep_for(250ms);
        return traced(escape);
    })) << readText(trace);
    EXPECT_TRUE(waitFor([&] { return traced("\tengine\tpause\n"); })) << readText(trace);

    EXPECT_EQ(game.stop(), 0) << readText(dir / "output.txt");
}

// One game per settings file: a second copy started in a window says so in a message box
// (and on stderr), and exits with status 1 once the box is closed.
TEST(WindowProgram, ASecondCopyOnTheSameSettingsShowsAMessageBoxAndExitsOne) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display: ctest runs this under a private Xvfb when xvfb is installed (scripts/setup does)";
    if (std::system("command -v xdotool > /dev/null 2>&1 && command -v xwininfo > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool or xwininfo is not installed (scripts/setup installs them)";

    TempFolder dir("second-copy");
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        ::execl(VANTRELL_PROGRAM, VANTRELL_PROGRAM, "--headless", "--autoplay", "--frames", "100000000", "--settings",
                (dir / "s.json").c_str(), "--trace", (dir / "first.txt").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Its trace is opened after its lock is taken.
    ASSERT_TRUE(waitFor([&] { return !readText(dir / "first.txt").empty(); }));

    const pid_t second = ::fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        const int err = ::open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, 2);
        ::execl(VANTRELL_PROGRAM, VANTRELL_PROGRAM, "--settings", (dir / "s.json").c_str(), "--trace",
                (dir / "second.txt").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The box is the only top-level window titled Vantrell: the first copy has none.
    std::string box;
    EXPECT_TRUE(waitFor([&] {
        box = firstLine("xwininfo -root -tree | awk '/\"Vantrell\"/ {print $1; exit}'");
        return !box.empty();
    })) << "no message box appeared";
    if (!box.empty()) std::system(("xdotool key --window " + box + " Return").c_str());
    int status = 0;
    const bool ended = waitFor([&] { return ::waitpid(second, &status, WNOHANG) == second; });
    if (!ended) {
        ::kill(second, SIGKILL);
        ::waitpid(second, &status, 0);
    }
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);

    EXPECT_TRUE(ended) << "the second copy did not end when its box was closed";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_NE(readText(dir / "stderr.txt").find("another copy of the game is using the settings file"),
              std::string::npos)
        << readText(dir / "stderr.txt");
    EXPECT_FALSE(std::filesystem::exists(dir / "second.txt")) << "the refused copy opened its trace";
}

}  // namespace
