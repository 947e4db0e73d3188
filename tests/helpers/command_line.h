#pragma once
// The command line read as the program reads it, from the words after its name.

#include <string>
#include <vector>

#include "app/cli.h"

namespace testing_support {

inline app::CommandLine parseArgs(std::vector<std::string> args) {
    args.insert(args.begin(), "vantrell");
    std::vector<const char*> argv;
    for (const auto& arg : args) argv.push_back(arg.c_str());
    return app::parseCommandLine(int(argv.size()), argv.data());
}

}  // namespace testing_support
