#pragma once
// The command line: every option parsed, checked and resolved before anything
// starts. A bad argument, an unreadable or malformed replay, a path that cannot
// be written or a missing asset folder gives one message and exit status 2.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/first_game_hints.h"
#include "platform/engine/geometry.h"
#include "platform/engine/replay.h"
#include "scenes/design.h"

namespace app {

/// The last frame a run, a screenshot or a dump may name (where long has 32 bits, as in
/// the browser build, the largest long: over a year at 60 frames a second).
inline constexpr long kMaxFrame =
    static_cast<long>(std::min<long long>(1'000'000'000'000LL, std::numeric_limits<long>::max()));

/// Something to write after a given frame: a screenshot or a node dump.
struct FrameOutput {
    long frame = 0;
    std::string path;
    friend bool operator==(const FrameOutput&, const FrameOutput&) = default;
};

enum class RendererChoice { Auto, Gpu, Software };

struct Options {
    engine::Size size = design::kFrame;  // --size: the screen
    bool sizeGiven = false;
    engine::Fit fit = engine::Fit::Keep;
    bool fullscreen = false;
    bool headless = false;
    bool verbose = false;                 // the game's log lines on stderr too
    std::optional<long> frames;           // stop after this frame
    std::optional<std::uint32_t> seed;    // --seed, else the replay's seed line; none: from the system
    std::string settingsPath;             // empty: the per-user default
    std::string assetDir;                 // always resolved to an existing folder
    std::string replayPath;
    std::vector<engine::ReplayEvent> replay;  // events to play (set by a caller in code)
    std::shared_ptr<engine::ReplayReader> replayReader;  // --replay's file, read as it plays
    std::string recordPath;
    std::optional<int> autoplayMs;        // set: the built-in player plays
    std::optional<std::uint32_t> monkeySeed;  // set: the monkey plays (and seeds the game unless --seed)
    std::string tracePath;
    std::vector<FrameOutput> screenshots;
    std::vector<FrameOutput> dumps;
    RendererChoice renderer = RendererChoice::Auto;
    std::optional<double> benchmarkSeconds;  // set: --benchmark plays this long, then prints its line
    HintsChoice hints = HintsChoice::Auto;   // --hints: see hintsShown
    std::optional<std::uint32_t> gameSeed;  // --game-seed, else the replay's game-seed line: the first game's seed
    bool startInGame = false;               // the replay is one game: it starts in the play area
    engine::ReplayHeader replayHeader;      // what the --replay or --verify file says of itself
    std::string recordGamesDir;             // --record-games: a file for each game that ends
    std::string verifyPath;                 // --verify: re-play this file and print its results
    bool anyRules = false;                  // --any-rules: play a replay of other rules anyway
    bool watch = false;                     // --watch: the replay (replayPath) is shown to a viewer
    std::string boardUrl;                   // --board, else the build's default: the world board (empty: none)
    std::optional<std::string> playerName;  // --name: the player's name on the board, kept from then on
};

/// What the command line asks for: a run, a text to print (--help, --version), or an error.
struct CommandLine {
    enum class Outcome { Run, Print, Error };
    Outcome outcome = Outcome::Run;
    Options options;      // meaningful for Run
    std::string message;  // the text to print (Print) or the one-line error (Error)

    /// 0 for Run and Print, 2 for Error.
    int exitStatus() const { return outcome == Outcome::Error ? 2 : 0; }
};

/// Parses and checks argv (argv[0] is the program). Reads the replay and looks at
/// the file system, but writes nothing and starts nothing.
CommandLine parseCommandLine(int argc, const char* const* argv);

/// Why an output would write inside the asset folder, over the replay being played or
/// over another output; nothing when none does (parseCommandLine checks this). Names are compared by device and inode
/// where the file is there, by the path with its links followed where it is not.
std::optional<std::string> outputClash(const Options& options);

/// Why an output would write over the settings file at `settings` (empty: in memory);
/// nothing when none does. Checked once the program knows the file (see run()).
std::optional<std::string> settingsClash(const Options& options, const std::string& settings);

/// One option as --help, the manual page and the README show it.
struct OptionDoc {
    std::vector<std::string> names;  // "-v", "--verbose"
    std::string value;               // what follows the name: "WxH", "[=MS]", "keep|stretch"; empty for none
    std::string help;                // its line in --help
    std::string manual;              // its paragraph in the manual page
};

/// Every option the command line takes, in the order --help lists them.
std::vector<OptionDoc> optionDocs();

/// "vantrell <version>".
std::string versionText();

/// The installed asset folder of a program in `programFolder` (the way from the binary
/// folder to <data folder>/vantrell/assets that the build was configured with, by default
/// ../share/vantrell/assets), or empty when there is none.
std::string installedAssetDir(const std::string& programFolder);

/// The asset folder used without --assets: the installed one beside the program's
/// folder, else the build tree's. Empty when neither exists.
std::string defaultAssetDir();

}  // namespace app
