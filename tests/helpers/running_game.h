#pragma once
// The built program in a window of its own, for the window tests: started from a
// folder, stopped as closing the window would; and the skip checks, small waits and
// shell reads those tests need.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "tests/helpers/temp_folder.h"

namespace app_testing {

/// The game started in its own window from `dir` with `args` (its output in
/// `output`, a file of `dir`); stopped (SIGTERM) when it goes out of scope.
class RunningGame {
public:
    RunningGame(const testing_support::TempFolder& dir, std::vector<std::string> args,
                const std::string& output = "output.txt") {
        pid_ = ::fork();
        if (pid_ != 0) return;
        const int out = ::open((dir / output).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(127);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<char*> argv{const_cast<char*>(VANTRELL_PROGRAM)};
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(VANTRELL_PROGRAM, argv.data());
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

/// Why a window test cannot run here, or "" when it can: no display, or one of
/// `tools` not installed.
inline std::string whyNoWindowTest(std::initializer_list<const char*> tools = {}) {
    if (!std::getenv("DISPLAY"))
        return "no display: ctest runs this under a private Xvfb when xvfb is installed (scripts/setup does)";
    for (const std::string tool : tools)
        if (std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) != 0)
            return tool + " is not installed (scripts/setup installs it)";
    return "";
}

/// Everything a shell command prints, line breaks at the end trimmed.
inline std::string commandOutput(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        ::pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

/// The first line a shell command prints.
inline std::string firstLine(const std::string& command) {
    const std::string text = commandOutput(command);
    return text.substr(0, text.find('\n'));
}

/// Waits up to `limit` for `done`; the limit is only how long a broken run may take to fail.
template <class Done>
bool waitFor(Done done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace app_testing
