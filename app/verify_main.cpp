// vantrell-verify: the verifier on its own, for a server that checks recordings by
// the thousand. `vantrell-verify REPLAY [options]` is `vantrell --verify REPLAY
// [options]`, line for line and status for status, in a program that links no SDL:
// it loads no window, sound, font or image library, which is most of what a short
// verification costs in the game's own program.

#include <iostream>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "app/cli.h"
#include "app/verify.h"
#include "platform/engine/log.h"
#include "platform/engine/process.h"

int main(int argc, char** argv) {
    engine::process::prepareStandardStreams({});
    const std::vector<std::string> words = engine::process::arguments(argc, argv);
    std::vector<const char*> args = {"vantrell"};
    // A first word that is not an option is the replay; --help and --version go as they are.
    if (words.size() > 1 && words[1][0] != '-') args.push_back("--verify");
    for (std::size_t i = 1; i < words.size(); ++i) args.push_back(words[i].c_str());
    const app::CommandLine commandLine = app::parseCommandLine(int(args.size()), args.data());
    switch (commandLine.outcome) {
        case app::CommandLine::Outcome::Print: std::cout << commandLine.message; return 0;
        case app::CommandLine::Outcome::Error: std::cerr << commandLine.message << '\n'; return 2;
        case app::CommandLine::Outcome::Run: break;
    }
    if (commandLine.options.verifyPath.empty()) {
        std::cerr << "vantrell-verify: expected a replay to verify: vantrell-verify REPLAY [--settings PATH] "
                     "[--assets DIR] [--any-rules]\n";
        return 2;
    }
    engine::setLogConsole({"vantrell", commandLine.options.verbose});
    AppDelegate application(commandLine.options.startInGame);
    return app::runVerify(commandLine.options, application);
}
