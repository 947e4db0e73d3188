// The program's start-up entry: checks the command line, writes the start-up line
// to the system log, makes the application object and hands both to the frame loop.

#include <iostream>

#include "app/app_delegate.h"
#include "app/benchmark.h"
#include "app/cli.h"
#include "app/runner.h"
#include "platform/engine/log.h"

int main(int argc, char** argv) {
    const app::CommandLine commandLine = app::parseCommandLine(argc, argv);
    switch (commandLine.outcome) {
        case app::CommandLine::Outcome::Print: std::cout << commandLine.message; return 0;
        case app::CommandLine::Outcome::Error: std::cerr << commandLine.message << '\n'; return 2;
        case app::CommandLine::Outcome::Run: break;
    }
    engine::setLogConsole({"vantrell", commandLine.options.verbose});
    engine::systemLog("main", app::versionText() + " starting");
    AppDelegate application;
    if (commandLine.options.benchmarkSeconds) return app::runBenchmark(commandLine.options, application);
    return app::run(commandLine.options, application);
}
