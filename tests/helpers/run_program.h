#pragma once
// The built program run to its end from a test's folder, as a script would run it.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/helpers/temp_folder.h"

namespace app_testing {

struct Outcome {
    int status = -1;
    std::string out;     // what the program wrote to stdout
    std::string errors;  // what the program wrote to stderr
};

/// Runs the program with `args` (already shell-safe), from `dir`, and waits for it.
/// `prefix` goes before the program on the command line (an env call, say).
inline Outcome runProgram(const testing_support::TempFolder& dir, const std::string& args,
                          const std::string& prefix = "") {
    const std::string out = dir / "stdout.txt";
    const std::string errors = dir / "stderr.txt";
    const std::string command = "cd '" + dir.path().string() + "' && " + prefix + " '" VANTRELL_PROGRAM "' " + args +
                                " >'" + out + "' 2>'" + errors + "'";
    const int raw = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = testing_support::readFile(out);
    outcome.errors = testing_support::readFile(errors);
    std::filesystem::remove(out);
    std::filesystem::remove(errors);
    return outcome;
}

}  // namespace app_testing
