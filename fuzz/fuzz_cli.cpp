// Command lines of any words: one argument a line of the input. The parse either
// gives options that hold what was checked, a text to print, or one line of error;
// it never writes a file. Paths stay inside a sandbox folder the target makes
// (an input holding '/' is skipped), with a good and a bad replay and a folder in it.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/cli.h"

namespace {

namespace fs = std::filesystem;

void require(bool condition) {
    if (!condition) std::abort();
}

std::size_t entriesIn(const fs::path& folder) {
    std::size_t count = 0;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) ++count;
    return count;
}

fs::path sandbox;
std::size_t sandboxEntries = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sandbox = fs::temp_directory_path() / ("vantrell-fuzz-cli-" + std::to_string(::getpid()));
    fs::remove_all(sandbox);
    fs::create_directories(sandbox / "folder");
    std::ofstream(sandbox / "r.txt") << "# two taps\n3 began 0 10 20\n3 ended 0 10 20\n9 background\n";
    std::ofstream(sandbox / "bad.txt") << "5 began 0 1 1\n2 ended 0 1 1\n";
    fs::current_path(sandbox);
    sandboxEntries = entriesIn(sandbox);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(sandbox, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('/') != std::string::npos) return 0;

    std::vector<std::string> words = {"vantrell"};
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> argv;
    for (const auto& word : words) argv.push_back(word.c_str());

    const app::CommandLine result = app::parseCommandLine(int(argv.size()), argv.data());
    switch (result.outcome) {
        case app::CommandLine::Outcome::Error:
            require(result.exitStatus() == 2);
            require(!result.message.empty());
            require(result.message.rfind("vantrell: ", 0) == 0 || result.message.rfind("replay:", 0) == 0);
            require(result.message.find('\n') == std::string::npos);
            break;
        case app::CommandLine::Outcome::Print:
            require(result.exitStatus() == 0 && !result.message.empty());
            break;
        case app::CommandLine::Outcome::Run: {
            const app::Options& o = result.options;
            require(o.size.width >= 1 && o.size.width <= 16384 && o.size.height >= 1 && o.size.height <= 16384);
            if (o.frames) require(*o.frames >= 0 && *o.frames <= app::kMaxFrame);
            for (const auto* outputs : {&o.screenshots, &o.dumps})
                for (const auto& output : *outputs) {
                    require(output.frame >= 0 && !output.path.empty());
                    if (o.frames) require(output.frame <= *o.frames);
                }
            require(fs::is_directory(o.assetDir));
            break;
        }
    }
    require(entriesIn(sandbox) == sandboxEntries);  // the parse wrote nothing
    return 0;
}
