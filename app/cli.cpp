/*
 * Turns the command line into checked options, a text to print, or one error line. The table
 * kOptions drives both the CLI11 declarations and the documentation; CLI11 only fills RawArguments
 * with text, and convert() checks that text step by step, stopping at the first problem. Later
 * steps read what earlier ones stored, such as the last frame or the seed, so their order matters.
 * Paths are compared at the end, so that no output lands on the replay, the assets or another
 * output. The settings file is compared separately, through settingsClash, when the caller knows
 * its path.
 */
#include "app/cli.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <variant>

#include "app/board/identity.h"
#include "app/usage.h"
#include "platform/engine/files.h"
#include "platform/engine/sdl/sdl_folders.h"
#include "scenes/rules.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using engine::files::pathOf;
using engine::files::textOf;

// The limits are inclusive: 16384x16384 is accepted, 16385 on either side is not.
constexpr int kMaxSide = 16384;
constexpr int kDefaultAutoplayMs = 250;
constexpr int kMaxAutoplayMs = 60'000;
constexpr double kDefaultBenchmarkSeconds = 10.0;
constexpr double kMaxBenchmarkSeconds = 3600.0;

// The arguments as CLI11 hands them over; every value is checked by hand below so
// that each error names its option and what it expected.
struct RawArguments {
    // An empty string here can mean an option that was left out or one given without a value.
    // convert() therefore asks the parser whether an option was given instead of testing the text.
    std::string size, fit, frames, seed, settings, assets, replay, record, autoplay, trace, renderer, benchmark, monkey, hints;
    std::string gameSeed, recordGames, verify, watch, board, name;
    bool anyRules = false;
    std::vector<std::string> screenshots, dumps;
    bool fullscreen = false;
    bool headless = false;
    bool verbose = false;
};

// These two carry no data. They only select the branch of declareOptions that hands the row to
// CLI11's own help and version handling, so neither needs a place in RawArguments.
struct HelpFlag {};
struct VersionFlag {};
/// Where an option's raw text goes: a value, the values of a repeatable option, or a switch.
using RawField = std::variant<std::string RawArguments::*, std::vector<std::string> RawArguments::*,
                              bool RawArguments::*, HelpFlag, VersionFlag>;

// The type held in `field` decides how the row is declared, and a `value` that starts with '['
// makes the value optional. The bracket is therefore more than help text: without it, a bare
// --benchmark would be a parse error.
struct OptionRow {
    const char* names;   // as CLI11 takes them: "-v,--verbose"
    const char* value;   // what follows the name ("WxH"; "[=MS]" or "[SECONDS]" when it may be left out); "" for none
    RawField field;
    std::string help;    // its line in --help
    std::string manual;  // its paragraph in the manual page
};

// The screen without --size: the design frame, "1024x768".
const std::string kFrameText = std::to_string(int(design::kWidth)) + "x" + std::to_string(int(design::kHeight));

// Every option, in the order --help and the manual page list them. A new option is a row
// here, its conversion in convert() below and a row in the README's table.
const OptionRow kOptions[] = {
    {"--size", "WxH", &RawArguments::size,
     "the screen in points: the window's size, or the headless frame, a point a pixel (default " + kFrameText + ")",
     "The screen in points: the window's size, or the headless frame, a point a pixel (default " + kFrameText +
         ", the design frame)."},
    {"--fit", "keep|stretch", &RawArguments::fit,
     "keep the art's proportions, scenery in the margins (default), or stretch it to the screen's shape",
     "Keep the art's proportions, the 4:3 field centred with scenery in the margins (keep, the default), or "
     "stretch the field to the screen's shape (stretch; exactly WxH when --size is given)."},
    {"--fullscreen", "", &RawArguments::fullscreen, "start full screen at the desktop's size",
     "Start full screen at the desktop's size."},
    {"-v,--verbose", "", &RawArguments::verbose, "the game's log lines on stderr too (by default only problems)",
     "Show the game's own log lines on standard error as well. By default standard error shows only problems "
     "(a damaged settings file set aside, a missing asset, a save that failed, no audio device), one line each."},
    {"--headless", "", &RawArguments::headless, "no window and no audio: software drawing, exactly 1/60 s a frame",
     "No window and no audio device: software drawing into memory, exactly 1/60 s a frame, as fast as the CPU "
     "allows."},
    {"--frames", "N", &RawArguments::frames, "stop after frame N",
     "Stop after frame N (headless without it: when the replay has ended and 600 more frames have run)."},
    {"--seed", "N", &RawArguments::seed,
     "seed of the session's random source, which each game draws its seed from (default: the replay's, else "
     "the system's)",
     "The seed of the session's random source, from which each game draws its own seed (default: the replay's "
     "seed line, else from the system)."},
    {"--game-seed", "N", &RawArguments::gameSeed, "play the first game on game seed N (default: drawn from --seed)",
     "Play the first game on game seed N (default: the replay's game-seed line, else drawn from the session's "
     "source)."},
    {"--settings", "PATH", &RawArguments::settings,
     "the saved-settings file (default: settings.json in ~/.local/share/vantrell/Vantrell)",
     "The saved-settings file (default: settings.json in the per-user data folder); one game at a time may use "
     "it."},
    {"--assets", "DIR", &RawArguments::assets, "the asset folder (default: the installed one, else the source tree's)",
     "The asset folder (default: the installed one, else the source tree's)."},
    {"--replay", "PATH", &RawArguments::replay, "play the touches and life-cycle events of a replay file",
     "Play the touches and life-cycle events of a replay file."},
    {"--watch", "PATH", &RawArguments::watch,
     "show a replay in a window as it was played: Space pauses, 1, 2 and 4 set the speed, R starts again",
     "Show a replay in a window as it was played, at real speed, with a ring where each touch landed: Space "
     "pauses and plays on, 1, 2 and 4 play at one, two and four times the speed, R starts it again. The "
     "window's own clicks and touches do not reach the game, and nothing is saved."},
    {"--record", "PATH", &RawArguments::record,
     "write the header (version, rules, size, seed) and every touch and life-cycle event to a replay file",
     "Write the header (version, rules id, size, seed) and every touch and life-cycle event to a replay file."},
    {"--record-games", "DIR", &RawArguments::recordGames,
     "write each game that ends to a replay file of its own in DIR (it replays straight into the game)",
     "Write each game that ends to a replay file of its own in DIR, named after its game seed; it replays "
     "straight into the game."},
    {"--verify", "PATH", &RawArguments::verify,
     "re-play a replay without drawing, sound or files and print its results as one JSON line",
     "Play a replay again without drawing, sound or writing any file and print its results (rules id, seed, "
     "frames, and each ended game's score, good hits, wrong shots, ending and frame) as one JSON line. Exits 2 "
     "for a malformed replay, 3 for one recorded under other rules."},
    {"--any-rules", "", &RawArguments::anyRules, "play or verify a replay recorded under other rules anyway",
     "Play or verify a replay recorded under other rules anyway."},
    {"--board", "URL", &RawArguments::board,
     "play on the world board at URL: its seeds, and each game sent to be ranked (off: none)",
     "Play on the world board at URL (http:// or https://; off for none): each game is played on a seed the "
     "board issues, sent in the background when it ends, and ranked on the score board. Without it the game "
     "makes no network call" +
         std::string(*VANTRELL_BOARD_URL ? std::string(" unless built with a board (") + VANTRELL_BOARD_URL + ")"
                                         : std::string()) +
         "."},
    {"--name", "NAME", &RawArguments::name, "your name on the world board, 1 to 16 characters (kept)",
     "Your name on the world board: 1 to 16 printable characters, kept for later games (default: Cop and four "
     "letters of your player key)."},
    {"--autoplay", "[=MS]", &RawArguments::autoplay,
     "the built-in player; shoots a robber after MS milliseconds (default 250)",
     "The built-in player; it shoots a robber after MS milliseconds (default 250)."},
    {"--monkey", "SEED", &RawArguments::monkey,
     "random touches, holds and background spells from SEED, to shake out crashes (runs until --frames)",
     "Random touches, holds and background spells from SEED, to shake out crashes; SEED seeds the game too "
     "unless --seed is given. It plays until --frames."},
    {"--trace", "PATH", &RawArguments::trace, "write the trace",
     "Write the trace: the game's log lines, touches, scenes, sounds and service calls, one record a line."},
    {"--screenshot", "N:PATH", &RawArguments::screenshots, "save frame N as PNG (repeatable)",
     "Save frame N as PNG (repeatable)."},
    {"--dump", "N:PATH", &RawArguments::dumps, "save the running scene's node tree at frame N as JSON (repeatable)",
     "Save the running scene's node tree at frame N as JSON (repeatable)."},
    {"--hints", "on|off", &RawArguments::hints,
     "how-to-play hints while the best score is 0 (default: in a window, never headless or benchmarking)",
     "Show how to play (a ring round each robber as he comes, a line of what to do) as long as the saved best "
     "score is 0, that is until the first good hit ever (on), or never (off). By default they show in a window "
     "and on the page, never headless nor in a benchmark; they change nothing in the game or its trace."},
    {"--renderer", "auto|gpu|software", &RawArguments::renderer, "drawing path: auto, gpu or software (default auto)",
     "The drawing path (default auto: the GPU when there is a usable one, else software)."},
    {"--benchmark", "[SECONDS]", &RawArguments::benchmark,
     "play a built-in game for SECONDS (default 10), print one line of figures and exit",
     "Play a built-in game with a fixed seed for SECONDS (default 10), print one line of figures and exit; "
     "with --headless it plays as fast as it can."},
    {"-h,--help", "", HelpFlag{}, "print every option and the keys, and exit",
     "Print every option and the keys, and exit."},
    {"--version", "", VersionFlag{}, "print the version and exit", "Print the version and exit."},
};

// Joins several lambdas into one visitor by inheriting their call operators. std::visit must be
// able to call it for each alternative of RawField, so a new alternative without a lambda fails to
// compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;  // clang before 17 deduces no aggregate's arguments

// Binds each row to its member of `raw`. CLI11 keeps references to those members and fills them
// during the parse, so `raw` must stay in place until the parse is over.
void declareOptions(CLI::App& cli, RawArguments& raw) {
    for (const OptionRow& row : kOptions) {
        const std::string value = row.value;
        std::visit(Overloaded{
                       [&](std::string RawArguments::*text) {
                           CLI::Option* option = cli.add_option(row.names, raw.*text, row.help)->type_name(value);
                           // Zero or one value: a bare --autoplay leaves its text empty, which
                           // convert() reads as the default, while --autoplay=100 stores "100".
                           if (value.starts_with('[')) option->expected(0, 1);
                       },
                       [&](std::vector<std::string> RawArguments::*texts) {
                           // A vector option would otherwise go on taking the arguments that
                           // follow it. With this, one --screenshot takes one value, and repeating
                           // the option appends to the list.
                           cli.add_option(row.names, raw.*texts, row.help)->type_name(value)->allow_extra_args(false);
                       },
                       [&](bool RawArguments::*given) { cli.add_flag(row.names, raw.*given, row.help); },
                       [&](HelpFlag) { cli.set_help_flag(row.names, row.help); },
                       [&](VersionFlag) { cli.set_version_flag(row.names, versionText(), row.help); },
                   },
                   row.field);
    }
}

// An error message in the one shape every option uses.
std::string optionError(const std::string& option, const std::string& what) {
    return "vantrell: " + option + ": " + what;
}

std::string expected(const std::string& option, const std::string& what, const std::string& got) {
    // For example, --fit big gives "vantrell: --fit: expected keep or stretch, got 'big'".
    return optionError(option, "expected " + what + ", got '" + got + "'");
}

/// A whole decimal number in [low, high], digits only (no sign, no blanks).
template <class Int>
std::optional<Int> parseWhole(const std::string& text, Int low, Int high) {
    // from_chars accepts a minus sign for signed types, so the first character is tested by hand.
    // This also settles the empty text before front() would be called on it.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    Int value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Three different failures meet here: a number too large for Int sets `ec`, trailing text such
    // as the x in "12x" leaves `end` short of the text's end, and a well-formed number may still
    // lie outside the range. Leading zeros are fine: "007" is 7.
    if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

// Returns nothing on success and the error text otherwise, as the other parsers and checks here
// do. The text is split at its first x: "1024x768" gives 1024 and 768, while "800x600x2" leaves
// "600x2" for the height, which parseWhole refuses.
std::optional<std::string> parseSize(const std::string& text, Options& options) {
    auto x = text.find('x');
    auto side = [&](std::string part) { return parseWhole<int>(part, 1, kMaxSide); };
    if (x != std::string::npos) {
        auto width = side(text.substr(0, x));
        auto height = side(text.substr(x + 1));
        if (width && height) {
            options.size = {float(*width), float(*height)};
            options.sizeGiven = true;
            return std::nullopt;
        }
    }
    return expected("--size", "WxH with 1.." + std::to_string(kMaxSide), text);
}

/// Why a file cannot be written at `path`, or nothing when it can. Writes nothing.
std::optional<std::string> whyUnwritable(const std::string& path) {
    if (path.empty()) return "the path is empty";
    const fs::path file = pathOf(path);
    fs::path folder = file.parent_path();
    // A bare file name such as "trace.txt" has no parent path; it means the current folder.
    if (folder.empty()) folder = ".";
    std::error_code ec;
    // The overload with an error code does not throw: a folder that cannot be looked up simply
    // counts as missing. The same holds for the status query below.
    if (!fs::is_directory(folder, ec)) return "the folder '" + textOf(folder) + "' does not exist";
    if (engine::files::writeAccessError(textOf(folder)) != 0) return "the folder '" + textOf(folder) + "' is not writable";
    auto status = fs::status(file, ec);
    if (fs::is_directory(status)) return "'" + path + "' is a folder";
    // A file that is not there yet passes, because creating it needs only the writable folder
    // checked above. An existing file must be writable itself as well.
    if (fs::exists(status) && engine::files::writeAccessError(path) != 0) return "'" + path + "' is not writable";
    return std::nullopt;
}

std::optional<std::string> checkWritable(const std::string& option, const std::string& path) {
    if (auto why = whyUnwritable(path)) return optionError(option, "cannot write '" + path + "': " + *why);
    return std::nullopt;
}

std::optional<std::string> checkWritableFolder(const std::string& option, const std::string& folder) {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(pathOf(folder), ec))
        return optionError(option, "'" + folder + "' is not a folder");
    // The result is an error number, with 0 for success, so strerror can put the system's own
    // reason in the message.
    if (const int error = engine::files::writeAccessError(folder); error != 0)
        return optionError(option, "cannot write in '" + folder + "' (" + std::strerror(error) + ")");
    return std::nullopt;
}

std::optional<std::string> parseFrameOutputs(const std::string& option, const std::vector<std::string>& values,
                                             const Options& options, std::vector<FrameOutput>& out) {
    for (const auto& value : values) {
        // Only the first colon separates, so the path may hold more of them: "120:C:/shots/a.png"
        // is frame 120 and the path "C:/shots/a.png".
        auto colon = value.find(':');
        auto frame = colon == std::string::npos ? std::nullopt : parseWhole<long>(value.substr(0, colon), 0, kMaxFrame);
        // A missing colon leaves `frame` empty, so the second test runs only with a real position.
        // It catches an empty path: in "30:" the colon is at 2 and the size is 3.
        if (!frame || colon + 1 == value.size())
            return expected(option, "N:PATH with a frame 0.." + std::to_string(kMaxFrame), value);
        // The last frame itself can still be saved: with --frames 100, frame 100 is accepted and
        // 101 refused. Without --frames there is no such limit.
        if (options.frames && *frame > *options.frames)
            return optionError(option, "frame " + std::to_string(*frame) + " comes after the last frame (--frames " +
                                           std::to_string(*options.frames) + ")");
        std::string path = value.substr(colon + 1);
        if (auto error = checkWritable(option, path)) return error;
        // Entries before a bad one are already in `out` when an error returns. That does no harm,
        // since parseCommandLine gives back empty options with an error.
        out.push_back({*frame, path});
    }
    return std::nullopt;
}

/// --benchmark [SECONDS]: a length in seconds (fractions allowed); the benchmark decides
/// the run's end and its input itself.
std::optional<std::string> parseBenchmark(const std::string& text, bool endOrInputGiven, Options& options) {
    // Refused before the length is even read, because the caller passes in whether --frames or
    // --replay was given.
    if (endOrInputGiven) return optionError("--benchmark", "runs its own game; leave out --frames and --replay");
    if (text.empty()) {
        options.benchmarkSeconds = kDefaultBenchmarkSeconds;
        return std::nullopt;
    }
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // strtod also takes leading blanks, signs, "inf" and "nan"; asking for a digit first keeps
    // them out, and also means ".5" has to be written "0.5".
    const bool digitFirst = text.front() >= '0' && text.front() <= '9';
    // The whole text must be used and the length must be above 0: "2.5" passes, while "10s", "0"
    // and "3601" are refused.
    if (!digitFirst || end != text.c_str() + text.size() || !(seconds > 0) || seconds > kMaxBenchmarkSeconds)
        return expected("--benchmark", "seconds above 0 and up to " + std::to_string(int(kMaxBenchmarkSeconds)), text);
    options.benchmarkSeconds = seconds;
    return std::nullopt;
}

/// Why the files of a folder cannot be listed and opened, or nothing when they can.
std::optional<std::string> whyUnreadableFolder(const std::string& folder) {
    if (const int error = engine::files::folderAccessError(folder); error != 0)
        return "cannot be read (" + std::string(std::strerror(error)) + ")";
    return std::nullopt;
}

/// How a path is told apart from another: by the file's identity where a file is there,
/// by the path with its links followed where none is.
struct FileIdentity {
    // Only one of the two is filled: `file` for a path where something exists, `resolved` for one
    // where nothing does yet. sameFile relies on this when it chooses what to compare.
    engine::files::Identity file;
    fs::path resolved;
};

FileIdentity identify(const std::string& path) {
    FileIdentity identity;
    // An existing file is known by its volume and index, so two different names for the same file,
    // such as hard links, still match.
    identity.file = engine::files::identityOf(path);
    if (identity.file.exists) return identity;
    std::error_code ec;
    const fs::path followed = pathOf(engine::files::followLinks(path).path);
    // Resolves the part of the path that exists and tidies the rest, so two spellings of a future
    // file compare equal: "new.png" and "./new.png" end as the same path.
    identity.resolved = fs::weakly_canonical(fs::absolute(followed, ec), ec);
    // When the file system cannot resolve the path, its text alone is normalised, so there is
    // still something to compare.
    if (ec) identity.resolved = fs::absolute(followed, ec).lexically_normal();
    return identity;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    // A path with a file and a path without one cannot name the same file. Past this line both
    // sides have the same member filled.
    if (a.file.exists != b.file.exists) return false;
    return a.file.exists ? a.file.volume == b.file.volume && a.file.index == b.file.index : a.resolved == b.resolved;
}

/// A file the game reads or writes, and the option that names it (or what it is).
struct Named {
    // For an input this is a phrase that goes into the message as it is, such as "the --replay
    // file". For an output it is the bare option name, and firstClash builds the phrase around it.
    std::string option;
    std::string path;
    FileIdentity identity;
};

/// Every output the options name, in the order of their options.
std::vector<Named> outputsOf(const Options& options) {
    std::vector<Named> named;
    auto add = [&](const std::string& option, const std::string& path) {
        // The identity is taken once, here, so the comparisons that follow do not go back to the
        // file system for each pair.
        named.push_back({option, path, identify(path)});
    };
    if (!options.recordPath.empty()) add("--record", options.recordPath);
    if (!options.tracePath.empty()) add("--trace", options.tracePath);
    for (const auto& shot : options.screenshots) add("--screenshot", shot.path);
    for (const auto& dump : options.dumps) add("--dump", dump.path);
    return named;
}

/// Why an output would overwrite one of `inputs` (files the run reads) or an earlier output.
std::optional<std::string> firstClash(const std::vector<Named>& inputs, const std::vector<Named>& outputs) {
    // Each output is compared with the inputs first, then with the outputs before it, so a pair of
    // outputs is tested once and the later one gets the blame. With --record a.txt --trace a.txt
    // the message is "vantrella: --trace: 'a.txt' is also the --record file; it would be
    // overwritten", with the program's name in front as usual.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Named& output = outputs[i];
        std::optional<std::string> other;
        for (const Named& input : inputs)
            if (!other && sameFile(output.identity, input.identity)) other = input.option;
        for (std::size_t j = 0; j < i && !other; ++j)
            if (sameFile(output.identity, outputs[j].identity)) other = "also the " + outputs[j].option + " file";
        if (other)
            return optionError(output.option, "'" + output.path + "' is " + *other + "; it would be overwritten");
    }
    return std::nullopt;
}

/// True when `path`, its links followed, lies inside the existing folder `folder`.
bool insideFolder(const std::string& path, const std::string& folder) {
    std::error_code ec;
    // The folder has to exist for canonical() to succeed. Both paths are made absolute with their
    // links resolved, because the comparison below looks only at their parts.
    const fs::path root = fs::canonical(pathOf(folder), ec);
    if (ec) return false;
    const fs::path file = fs::weakly_canonical(fs::absolute(pathOf(path), ec), ec);
    if (ec) return false;
    // Compares whole path components, not characters: "/game/assets2/a.png" is not inside
    // "/game/assets", although its text begins the same way. Reaching the end of `root` means that
    // every component of the folder was matched.
    return std::mismatch(root.begin(), root.end(), file.begin(), file.end()).first == root.end();
}

}  // namespace

std::optional<std::string> outputClash(const Options& options) {
    // Only the replay is listed as an input. A file for --verify needs no entry, since that option
    // excludes --record, --trace, --screenshot and --dump, which are the outputs compared here.
    std::vector<Named> inputs;
    if (!options.replayPath.empty())
        inputs.push_back({"the --replay file", options.replayPath, identify(options.replayPath)});
    const std::vector<Named> outputs = outputsOf(options);
    // Run as root on an installed game, an output could overwrite its assets.
    if (!options.assetDir.empty())
        for (const Named& output : outputs)
            if (insideFolder(output.path, options.assetDir))
                return optionError(output.option, "'" + output.path + "' is inside the asset folder '" +
                                                      options.assetDir + "'; the game's own files are never written");
    return firstClash(inputs, outputs);
}

std::optional<std::string> settingsClash(const Options& options, const std::string& settings) {
    // An empty path means there is no settings file to protect, so nothing can clash.
    if (settings.empty()) return std::nullopt;
    // The outputs are identified afresh here, so this call does not depend on an earlier
    // outputClash. Clashes between two outputs are found again as well.
    return firstClash({{"the settings file", settings, identify(settings)}}, outputsOf(options));
}

namespace {

/// The options --verify leaves no room for: it plays the file alone and writes nothing.
constexpr const char* kNotWithVerify[] = {"--frames",  "--seed",      "--game-seed", "--record", "--record-games",
                                          "--trace",   "--screenshot", "--dump",     "--autoplay", "--monkey",
                                          "--benchmark", "--fullscreen", "--renderer", "--hints"};

/// The options --watch leaves no room for: it shows the file alone, on settings of its own.
constexpr const char* kNotWithWatch[] = {"--replay",  "--verify", "--record",    "--record-games", "--autoplay",
                                         "--monkey", "--benchmark", "--hints", "--settings"};

/// A replay file's reader, positioned at its first event (the header read). A regular
/// file is checked to its end first, a line at a time, then read again as it plays; a
/// pipe can be read only once, so it is checked as it plays. error() names a problem.
std::shared_ptr<engine::ReplayReader> openCheckedReplay(const std::string& path) {
    std::shared_ptr<engine::ReplayReader> reader = engine::ReplayReader::fromFile(path);
    mode_t mode = 0;
    // Only a regular file may be read through in advance; doing so to a pipe would use up the
    // events the game is meant to play.
    if (reader->error().empty() && engine::files::modeOf(path, mode) == 0 && S_ISREG(mode)) {
        while (reader->peek()) reader->pop();
        // The first reader now stands at the end, so a new one starts from the top. If the check
        // found a problem, the used reader is kept instead, because it carries the error for the
        // caller.
        if (reader->error().empty()) reader = engine::ReplayReader::fromFile(path);
    }
    // Makes the reader take in the header and look at the first event, so that the caller can use
    // header() and sees an early error. For a pipe this is the only check before play.
    reader->peek();
    return reader;
}

/// Why `url` cannot name a board, or nothing: only http and https, a host, no blanks,
/// controls or fragment, and no longer than any real address.
std::optional<std::string> badBoardUrl(const std::string& url) {
    const bool http = url.rfind("http://", 0) == 0, https = url.rfind("https://", 0) == 0;
    // The texts returned here are the "expected ..." half of a message; convertBoard puts the
    // option and the given address around them.
    if (!http && !https) return "an http:// or https:// address";
    const std::size_t host = http ? 7 : 8;
    if (url.size() <= host || url[host] == '/' || url[host] == ':') return "an address with a host";
    if (url.size() > 2000) return "an address of at most 2000 characters";
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f || c == '#' || c == '\\')
            return "an address without blanks, control characters, '#' or '\\'";
    return std::nullopt;
}

/// --board (else the build's own board) and --name. Replays, verifications and benchmarks
/// play their own seeds and never reach a board.
template <class Given>
std::optional<std::string> convertBoard(const Given& given, const RawArguments& raw, Options& options) {
    // These modes clash with an explicit --board, which is an error, but merely switch off a board
    // built into the program. A plain --replay therefore works in such a build without the user
    // having to add --board off.
    const bool ownSeeds = given("--replay") || given("--verify") || given("--watch") || given("--benchmark");
    // With "off" neither branch runs, so the address stays empty even when the program was built
    // with a board.
    if (given("--board") && raw.board != "off") {
        if (ownSeeds)
            return optionError("--board",
                               "plays on the board's seeds; leave out --replay, --verify, --watch and --benchmark");
        if (auto what = badBoardUrl(raw.board)) return expected("--board", *what, raw.board);
        options.boardUrl = raw.board;
    } else if (!given("--board") && !ownSeeds) {
        options.boardUrl = VANTRELL_BOARD_URL;
    }
    while (!options.boardUrl.empty() && options.boardUrl.back() == '/') options.boardUrl.pop_back();
    if (given("--name")) {
        // Tests the address settled above, not the option, so a name is also accepted when the
        // board comes from the build. With --board off it is an error.
        if (options.boardUrl.empty()) return optionError("--name", "names you on a board; give --board URL too");
        if (!board_client::validName(raw.name)) return expected("--name", "1 to 16 printable characters", raw.name);
        options.playerName = raw.name;
    }
    return std::nullopt;
}

// Turns the raw strings into Options; the first problem found is the error.
std::optional<std::string> convert(const CLI::App& cli, const RawArguments& raw, Options& options) {
    // CLI11 throws for an option name it does not know, so each name asked for here or in the
    // exclusion lists must have its row in kOptions.
    auto given = [&](const char* name) { return cli.count(name) > 0; };
    if (given("--size"))
        if (auto error = parseSize(raw.size, options)) return error;
    if (given("--fit")) {
        if (raw.fit == "keep") options.fit = engine::Fit::Keep;
        else if (raw.fit == "stretch") options.fit = engine::Fit::Stretch;
        else return expected("--fit", "keep or stretch", raw.fit);
    }
    options.fullscreen = raw.fullscreen;
    options.headless = raw.headless;
    options.verbose = raw.verbose;

    if (given("--frames")) {
        // An empty result serves as the error test here, and in later steps as the sign that
        // --frames was not given.
        options.frames = parseWhole<long>(raw.frames, 0, kMaxFrame);
        if (!options.frames) return expected("--frames", "a frame number 0.." + std::to_string(kMaxFrame), raw.frames);
    }
    if (given("--seed")) {
        // The whole 32-bit range is allowed: 4294967295 is accepted, while 4294967296 does not fit
        // the type and is refused by the parser.
        options.seed = parseWhole<std::uint32_t>(raw.seed, 0, UINT32_MAX);
        if (!options.seed) return expected("--seed", "a whole number 0..4294967295", raw.seed);
    }
    if (given("--autoplay")) {
        // The optional separates "no autoplay" from a delay of 0: --autoplay=0 stores 0, a bare
        // --autoplay stores 250, and without the option it stays empty.
        options.autoplayMs = raw.autoplay.empty() ? std::optional<int>(kDefaultAutoplayMs)
                                                  : parseWhole<int>(raw.autoplay, 0, kMaxAutoplayMs);
        if (!options.autoplayMs)
            return expected("--autoplay", "milliseconds 0.." + std::to_string(kMaxAutoplayMs), raw.autoplay);
    }
    // Comes after --seed so that a seed given there wins: --seed 5 --monkey 9 keeps 5 for the
    // session, while --monkey 9 alone sets both to 9.
    if (given("--monkey")) {
        options.monkeySeed = parseWhole<std::uint32_t>(raw.monkey, 0, UINT32_MAX);
        if (!options.monkeySeed) return expected("--monkey", "a seed 0..4294967295", raw.monkey);
        // One number gives the same run: the game's random source follows the monkey's seed.
        if (!options.seed) options.seed = options.monkeySeed;
    }
    if (given("--hints")) {
        if (raw.hints == "on") options.hints = HintsChoice::On;
        else if (raw.hints == "off") options.hints = HintsChoice::Off;
        else return expected("--hints", "on or off", raw.hints);
    }
    if (given("--game-seed")) {
        options.gameSeed = parseWhole<std::uint32_t>(raw.gameSeed, 0, UINT32_MAX);
        if (!options.gameSeed) return expected("--game-seed", "a whole number 0..4294967295", raw.gameSeed);
    }
    // Must be stored before the replay's header is examined further down, where it decides whether
    // other rules are an error.
    options.anyRules = raw.anyRules;
    if (given("--renderer")) {
        if (raw.renderer == "auto") options.renderer = RendererChoice::Auto;
        else if (raw.renderer == "gpu") options.renderer = RendererChoice::Gpu;
        else if (raw.renderer == "software") options.renderer = RendererChoice::Software;
        else return expected("--renderer", "auto, gpu or software", raw.renderer);
    }

    if (given("--benchmark")) {
        if (auto error = parseBenchmark(raw.benchmark, given("--frames") || given("--replay"), options)) return error;
    }

    // Frame outputs wait until --frames is converted, because each of their frames is compared
    // with the last one.
    if (auto error = parseFrameOutputs("--screenshot", raw.screenshots, options, options.screenshots)) return error;
    if (auto error = parseFrameOutputs("--dump", raw.dumps, options, options.dumps)) return error;
    if (given("--record")) {
        if (auto error = checkWritable("--record", raw.record)) return error;
        options.recordPath = raw.record;
    }
    if (given("--trace")) {
        if (auto error = checkWritable("--trace", raw.trace)) return error;
        options.tracePath = raw.trace;
    }
    if (given("--record-games")) {
        if (auto error = checkWritableFolder("--record-games", raw.recordGames)) return error;
        options.recordGamesDir = raw.recordGames;
    }
    if (given("--settings")) {
        // A settings file that cannot be read or written is the game's to survive, not an error here.
        if (raw.settings.empty()) return expected("--settings", "a file path", raw.settings);
        options.settingsPath = raw.settings;
    }

    if (given("--assets")) {
        std::error_code ec;
        // An empty --assets is refused here too, since an empty path names no folder.
        if (!fs::is_directory(pathOf(raw.assets), ec)) return optionError("--assets", "'" + raw.assets + "' is not a folder");
        options.assetDir = raw.assets;
    } else {
        // Looks beside the program, then in the source tree. The readability check after this
        // branch applies to a folder found this way as well as to one that was given.
        options.assetDir = defaultAssetDir();
        if (options.assetDir.empty())
            return "vantrell: no asset folder found next to the program or in the source tree; use --assets DIR";
    }
    // A folder that is there but cannot be read is as good as a missing one.
    if (auto why = whyUnreadableFolder(options.assetDir))
        return optionError("--assets", "'" + options.assetDir + "' " + *why);

    if (given("--verify")) {
        // Stops at the first excluded option in the list's order, so one error names one option
        // even if several are in the way.
        for (const char* other : kNotWithVerify)
            if (given(other))
                return optionError("--verify", std::string("plays the file on its own; leave out ") + other);
        if (given("--replay")) return optionError("--verify", "plays the file on its own; leave out --replay");
    }
    if (given("--watch")) {
        // The list holds --replay and --verify, so past this loop at most one of the three ways to
        // name a replay file is in use. The choice of path below depends on that.
        for (const char* other : kNotWithWatch)
            if (given(other)) return optionError("--watch", std::string("shows the file on its own; leave out ") + other);
        options.watch = true;
    }
    if (given("--replay") || given("--verify") || given("--watch")) {
        const std::string& path = given("--verify") ? raw.verify : given("--watch") ? raw.watch : raw.replay;
        // The reader's own message ("replay:LINE: what is wrong") is the whole error.
        std::shared_ptr<engine::ReplayReader> reader = openCheckedReplay(path);
        if (!reader->error().empty()) return reader->error();
        // A header without a rules id is accepted as it is. One with a different id stops the run
        // unless --any-rules or --verify is given.
        const engine::ReplayHeader& header = reader->header();
        // A verification says itself what the rules are (exit status 3); a replay refuses other rules here.
        if (!given("--verify") && !options.anyRules && !header.rules.empty() && header.rules != scenes::kRulesId)
            return "replay: " + path + " was recorded under rules " + header.rules + ", and this game plays rules " +
                   std::string(scenes::kRulesId) + " (--any-rules plays it anyway)";
        (given("--verify") ? options.verifyPath : options.replayPath) = path;
        options.replayHeader = header;
        // The recorded seeds play it again, unless --seed or --game-seed asks for others.
        if (header.seed && !given("--seed")) options.seed = header.seed;
        options.startInGame = header.oneGame();
        if (header.gameSeed && !given("--game-seed")) options.gameSeed = header.gameSeed;
        // The recorded layout: the touches are points in it.
        if (header.size && !given("--size")) {
            // The recorded size counts as one given by the user, and the fit becomes stretch
            // unless --fit says otherwise. With --size on the command line neither is touched, so
            // the default fit stays.
            options.size = *header.size;
            options.sizeGiven = true;
            if (!given("--fit")) options.fit = engine::Fit::Stretch;
        }
        // Hands over the reader that was checked, still at its first event, so the game need not
        // open the path again. A pipe could not be read a second time.
        options.replayReader = std::move(reader);
    }
    // The path comparison that follows stays last because it needs the replay, the asset folder
    // and the outputs that the steps above have stored.
    if (auto error = convertBoard(given, raw, options)) return error;
    // The settings file is the program's to find and check (settingsClash), once it knows which it is.
    return outputClash(options);
}

}  // namespace

std::string versionText() { return std::string("vantrell ") + VANTRELL_VERSION; }

std::vector<OptionDoc> optionDocs() {
    std::vector<OptionDoc> docs;
    for (const OptionRow& row : kOptions) {
        OptionDoc doc{{}, row.value, row.help, row.manual};
        // Splits the names at their commas: "-v,--verbose" gives "-v" and then "--verbose".
        // Without a comma, substr takes the whole text and the empty view assigned next ends the
        // loop.
        for (auto names = std::string_view(row.names); !names.empty();) {
            const auto comma = names.find(',');
            doc.names.emplace_back(names.substr(0, comma));
            names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
        }
        docs.push_back(std::move(doc));
    }
    return docs;
}

std::string installedAssetDir(const std::string& programFolder) {
    std::error_code ec;
    const fs::path folder = pathOf(programFolder) / VANTRELL_ASSETS_FROM_PROGRAM;
    if (!fs::is_directory(folder, ec)) return {};
    // Removes any ".." left from joining the two paths, so messages and path comparisons work with
    // the plain folder.
    return textOf(fs::weakly_canonical(folder, ec));
}

std::string defaultAssetDir() {
    // An installed folder wins over the source tree's. If the program's own folder is unknown,
    // this step is skipped, and an empty result at the end is turned into an error by convert().
    if (const std::string program = engine::sdl::programFolder(); !program.empty())
        if (auto installed = installedAssetDir(program); !installed.empty()) return installed;
    std::error_code ec;
    if (fs::is_directory(VANTRELL_SOURCE_ASSETS, ec)) return VANTRELL_SOURCE_ASSETS;
    return {};
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine result;
    CLI::App cli("A touch-first arcade shooter.", "vantrell");
    // Wide enough that every option and its description share one line.
    cli.get_formatter()->column_width(34);
    cli.footer(keysHelp());
    RawArguments raw;
    declareOptions(cli, raw);
    try {
        // CLI11 reports a request for help or the version by throwing, and both types derive from
        // ParseError. Their handlers therefore have to stand before the general one, or --help
        // would end as an error.
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return {CommandLine::Outcome::Print, {}, cli.help()};
    } catch (const CLI::CallForVersion&) {
        return {CommandLine::Outcome::Print, {}, versionText() + "\n"};
    } catch (const CLI::ParseError& e) {
        // Covers what CLI11 finds itself, such as an unknown option or a missing value. Wrong
        // values are reported by convert(), which names the option in its own message.
        return {CommandLine::Outcome::Error, {}, std::string("vantrell: ") + e.what() + " (see --help)"};
    }
    // An error is returned with fresh, empty options, so a half-converted set never reaches the
    // caller.
    if (auto error = convert(cli, raw, result.options)) return {CommandLine::Outcome::Error, {}, *error};
    return result;
}

}  // namespace app
