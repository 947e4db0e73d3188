// The program's start-up entry: checks the command line, writes the start-up line
// to the system log, makes the application object and hands both to the frame loop.

#include <iostream>
#include <vector>

#include "app/app_delegate.h"
#include "app/benchmark.h"
#include "app/cli.h"
#include "app/runner.h"
#include "app/verify.h"
#include "platform/engine/log.h"
#include "platform/engine/process.h"
#include "platform/engine/sdl/sdl_folders.h"
#include "platform/engine/sdl/sdl_pixel_memory.h"

int main(int argc, char** argv) {
    engine::process::returnFreedMemory();
    engine::sdl::pixel_memory::install();
    // An output over the file-size limit or into a pipe that closed fails its write, which
    // says so ("cannot write '...' (...)"); the game plays on instead of being killed. A
    // Windows start with no console keeps its messages beside the settings.
    engine::process::prepareStandardStreams([] {
        const std::string folder = engine::sdl::userFolder(app::kUserFolderOrganisation, app::kUserFolderProgram);
        return folder.empty() ? folder : folder + "vantrell.log";
    });
    const std::vector<std::string> words = engine::process::arguments(argc, argv);
    std::vector<const char*> args;
    for (const std::string& word : words) args.push_back(word.c_str());
    const app::CommandLine commandLine = app::parseCommandLine(int(args.size()), args.data());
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
