// The program's start-up entry: checks the command line, writes the start-up line
// to the system log, makes the application object and hands both to the frame loop.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>

#include "app/app_delegate.h"
#include "app/benchmark.h"
#include "app/cli.h"
#include "app/runner.h"
#include "app/verify.h"
#include "platform/engine/log.h"

namespace {

/// Opens each of the standard descriptors that is closed on /dev/null: started with one
/// closed, the first file the game opened would take its number and get its messages
/// (the record file, the display's connection).
void openClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    openClosedStandardDescriptors();
    // An output over the file-size limit or into a pipe that closed fails its write, which
    // says so ("cannot write '...' (...)"); the game plays on instead of being killed.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    const app::CommandLine commandLine = app::parseCommandLine(argc, argv);
    switch (commandLine.outcome) {
        case app::CommandLine::Outcome::Print: std::cout << commandLine.message; return 0;
        case app::CommandLine::Outcome::Error: std::cerr << commandLine.message << '\n'; return 2;
        case app::CommandLine::Outcome::Run: break;
    }
    engine::setLogConsole({"vantrell", commandLine.options.verbose});
    AppDelegate application(commandLine.options.startInGame);
    // A verification leaves no trace of itself, not even in the system log.
    if (!commandLine.options.verifyPath.empty()) return app::runVerify(commandLine.options, application);
    engine::systemLog("main", app::versionText() + " starting");
    if (commandLine.options.benchmarkSeconds) return app::runBenchmark(commandLine.options, application);
    return app::run(commandLine.options, application);
}
