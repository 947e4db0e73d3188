/*
 * Runs the command-line parser on lists of arguments and checks the outcome, message, exit status
 * and options it returns, together with the helpers that decide on hints, settings clashes and
 * installed assets. A parse ends in one of three ways: Run with options to use, Error with a
 * one-line message and status 2, or Print with text and status 0. Input files are written to a
 * temporary folder first, and the same folder then shows that parsing left no output behind. A
 * clash with the settings file isn't a parse error: it takes a second call with the parsed options
 * and the path in use.
 */
#include "app/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/helpers/command_line.h"
#include "tests/helpers/temp_folder.h"

namespace {

using app::CommandLine;
using testing_support::parseArgs;
using testing_support::TempFolder;
using testing_support::writeFile;

/// The events the --replay reader has still to play.
std::vector<engine::ReplayEvent> eventsOf(const app::Options& options) {
    std::vector<engine::ReplayEvent> events;
    // Without a replay there is no reader, which counts as no events.
    if (!options.replayReader) return events;
    // The event is copied before pop() moves the reader on, and a null peek() marks the end.
    // Though options is const, the reader it points to is used up, so a second call for the same
    // options returns nothing.
    while (const engine::ReplayEvent* event = options.replayReader->peek()) {
        events.push_back(*event);
        options.replayReader->pop();
    }
    return events;
}

// The fragment only has to occur somewhere in the message, so a row can pin the full wording or
// just the option's name.
struct BadRow {
    std::vector<std::string> args;
    std::string fragment;
};

void expectRejected(const std::vector<BadRow>& rows) {
    for (const auto& row : rows) {
        std::string joined;
        for (const auto& arg : row.args) joined += arg + " ";
        // Names the failing arguments in the report, since all rows share the same assertions.
        SCOPED_TRACE(joined);
        CommandLine result = parseArgs(row.args);
        EXPECT_EQ(result.outcome, CommandLine::Outcome::Error);
        EXPECT_EQ(result.exitStatus(), 2);
        EXPECT_NE(result.message.find(row.fragment), std::string::npos) << result.message;
        EXPECT_EQ(result.message.find('\n'), std::string::npos) << "one line only: " << result.message;
    }
}

TEST(CommandLine, BadArgumentsGiveOneMessageAndStatusTwo) {
    TempFolder dir("cli-bad");
    // This folder is never created, so any path below it can be neither opened nor written.
    const std::string missing = dir / "no-such-folder";
    const std::string aFolder = dir.path().string();
    // Rows sit on the edges of the ranges: 4294967296 is one above the largest 32-bit seed and
    // must not wrap to 0, and a screenshot at frame 200 could never be taken in a run of 120
    // frames. In the last two rows the watched file is missing as well, yet the message is about
    // the extra option, so that conflict is the one reported.
    expectRejected({
        {{"--bogus"}, "--bogus"},
        {{"--headless", "stray"}, "stray"},
        {{"--size", "0x0"}, "vantrell: --size: expected WxH with 1..16384, got '0x0'"},
        {{"--size", "1x99999"}, "got '1x99999'"},
        {{"--size", "big"}, "--size: expected WxH"},
        {{"--size", "800x"}, "--size"},
        {{"--size", "-800x600"}, "--size"},
        {{"--size"}, "--size"},
        {{"--fit", "wide"}, "vantrell: --fit: expected keep or stretch, got 'wide'"},
        {{"--fit"}, "--fit"},
        {{"--frames", "-5"}, "--frames: expected a frame number"},
        {{"--frames=-5"}, "got '-5'"},
        {{"--frames", "ten"}, "got 'ten'"},
        {{"--frames", "12.5"}, "--frames"},
        {{"--seed", "-1"}, "--seed: expected a whole number 0..4294967295, got '-1'"},
        {{"--seed", "x7"}, "--seed"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--autoplay=fast"}, "--autoplay"},
        {{"--renderer", "vulkan"}, "--renderer: expected auto, gpu or software"},
        {{"--hints", "maybe"}, "vantrell: --hints: expected on or off, got 'maybe'"},
        {{"--hints"}, "--hints"},
        {{"--screenshot", "sixty:" + (dir / "s.png")}, "--screenshot: expected N:PATH"},
        {{"--screenshot", "-1:" + (dir / "s.png")}, "--screenshot"},
        {{"--screenshot", "60"}, "--screenshot"},
        {{"--screenshot", "60:"}, "--screenshot"},
        {{"--screenshot", "60:" + missing + "/s.png"}, "does not exist"},
        {{"--screenshot", "60:" + aFolder}, "is a folder"},
        {{"--frames", "120", "--screenshot", "200:" + (dir / "s.png")}, "after the last frame"},
        {{"--dump", "x:" + (dir / "d.json")}, "--dump: expected N:PATH"},
        {{"--dump", "5:" + missing + "/d.json"}, "--dump: cannot write"},
        {{"--record", missing + "/r.txt"}, "--record: cannot write"},
        {{"--trace", missing + "/t.txt"}, "--trace: cannot write"},
        {{"--trace", aFolder}, "--trace"},
        {{"--record", dir / "same.txt", "--trace", dir / "same.txt"}, "--record"},
        {{"--assets", missing}, "--assets: '" + missing + "' is not a folder"},
        {{"--replay", missing + "/r.txt"}, "replay:"},
        {{"--watch", missing + "/r.txt"}, "replay:"},
        {{"--watch", missing + "/r.txt", "--autoplay"}, "vantrell: --watch: shows the file on its own; leave out --autoplay"},
        {{"--watch", missing + "/r.txt", "--settings", dir / "s.json"}, "--watch: shows the file on its own; leave out --settings"},
    });
    // Several rows name an output in this folder that could have been created, so an empty folder
    // shows that no file is opened before the whole command line has been accepted.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a rejected command line writes nothing";
}

TEST(CommandLine, AnOutputOverTheSettingsTheReplayTheAssetsOrAnotherOutputIsRefused) {
    TempFolder dir("cli-clash");
    const std::string settings = dir / "settings.json";
    const std::string saved = R"({"Is_High_Score": 500})";
    writeFile(settings, saved);
    writeFile(dir / "r.txt", "1 began 0 5 5\n2 ended 0 5 5\n");
    // The target is relative and resolves from the link's own folder, so this leads to the
    // settings file in the temporary folder.
    std::filesystem::create_symlink("settings.json", dir / "link.json");
    // A hard link has a path of its own and nothing to resolve, so only comparing the files
    // themselves shows that both names are one file.
    std::filesystem::create_hard_link(dir / "r.txt", dir / "hard.txt");
    // Has to exist so that paths spelled through "sub/.." resolve.
    std::filesystem::create_directory(dir.path() / "sub");
    const std::string game = dir / "game";
    std::filesystem::create_directory(game);
    writeFile(game + "/Front.png", "art");
    std::filesystem::create_directory_symlink("game", dir / "game-link");
    const std::vector<std::string> base = {"--settings", settings, "--replay", dir / "r.txt"};
    // Puts the settings and replay options in front of each row's own, so every row has both files
    // to clash with.
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), base.begin(), base.end());
        return more;
    };
    // The same place is reached by different spellings: a hard link, "sub/..", and a link to the
    // asset folder. Several of the outputs don't exist yet, so the comparison has to work for
    // files still to be created. Two screenshots of different frames clash too when they share a
    // path, as the second would overwrite the first.
    expectRejected({
        {with({"--screenshot", "3:" + (dir / "r.txt")}), "is the --replay file"},
        {with({"--record", dir / "hard.txt"}), "is the --replay file"},
        {with({"--record", dir / "out.txt", "--trace", dir / "out.txt"}), "is also the --record file"},
        {with({"--trace", dir / "t.txt", "--screenshot", "1:" + (dir / "sub/../t.txt")}), "also the --trace file"},
        {with({"--screenshot", "1:" + (dir / "s.png"), "--screenshot", "2:" + (dir / "s.png")}),
         "also the --screenshot file"},
        {with({"--dump", "1:" + (dir / "d.json"), "--screenshot", "2:" + (dir / "d.json")}), "also the --screenshot"},
        {with({"--assets", game, "--screenshot", "1:" + game + "/Front.png"}),
         "--screenshot: '" + game + "/Front.png' is inside the asset folder '" + game + "'"},
        {with({"--assets", game, "--trace", game + "/new.txt"}), "--trace: '" + game + "/new.txt' is inside"},
        {with({"--assets", dir / "game-link", "--record", dir / "sub/../game/r.txt"}), "is inside the asset folder"},
        {with({"--assets", game, "--dump", "1:" + (dir / "game-link/d.json")}), "is inside the asset folder"},
    });
    // The art still has its old bytes, so the refusal came before the file was opened for writing.
    EXPECT_EQ(testing_support::readFile(game + "/Front.png"), "art");
    // A plain comparison of leading text would take "gameplay.txt" to lie inside "game"; the match
    // has to end at a folder boundary.
    EXPECT_EQ(parseArgs(with({"--assets", game, "--trace", dir / "gameplay.txt"})).outcome, CommandLine::Outcome::Run)
        << "a file beside the asset folder whose name starts the same is apart";
    // The settings file is checked once the program knows which it is (run() finds the default one).
    for (const BadRow& row : std::vector<BadRow>{
             {with({"--trace", settings}), "--trace: '" + settings + "' is the settings file"},
             {with({"--trace", dir / "link.json"}), "is the settings file"},
             {with({"--dump", "5:" + dir.path().string() + "/./settings.json"}), "--dump"},
         }) {
        SCOPED_TRACE(row.fragment);
        const CommandLine parsed = parseArgs(row.args);
        // Parsing accepts these rows even though --settings names the very file the output would
        // overwrite.
        ASSERT_EQ(parsed.outcome, CommandLine::Outcome::Run) << parsed.message;
        // Gives the message when an output is the settings file, and nothing when none is. The
        // rows reach that file directly, through a symbolic link and through "/./".
        const auto clash = app::settingsClash(parsed.options, settings);
        ASSERT_TRUE(clash);
        EXPECT_NE(clash->find(row.fragment), std::string::npos) << *clash;
        // The same options pass against another path, so the answer follows the path handed in and
        // not the --settings option among them.
        EXPECT_FALSE(app::settingsClash(parsed.options, dir / "other.json")) << "another settings file is apart";
    }
    EXPECT_EQ(testing_support::readFile(settings), saved);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "t.txt"));

    // The counterpart to the refusals: with every output at a path of its own, the same kinds of
    // option are accepted together.
    const CommandLine apart = parseArgs(with({"--trace", dir / "t.txt", "--record", dir / "out.txt", "--screenshot",
                                          "1:" + (dir / "s1.png"), "--screenshot", "2:" + (dir / "s2.png")}));
    EXPECT_EQ(apart.outcome, CommandLine::Outcome::Run) << apart.message;
    EXPECT_FALSE(app::settingsClash(apart.options, settings));
}

TEST(CommandLine, MalformedReplayGivesTheParsersMessageAlone) {
    TempFolder dir("cli-replay");
    struct Row {
        std::string text;
        std::string prefix;
    };
    const std::vector<Row> rows = {
        {"# taps\n10 began 0 5 5\n4 ended 0 5 5\n", "replay:3: "},
        {"1 jump 0 5 5\n", "replay:1: "},
        {"1 began 0 5\n", "replay:1: "},
        {"1 began 0 nan 5\n", "replay:1: "},
        {std::string("\x01\xff\x00garbage", 10), "replay:1: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        writeFile(dir / "r.txt", row.text);
        CommandLine result = parseArgs({"--replay", dir / "r.txt"});
        ASSERT_EQ(result.outcome, CommandLine::Outcome::Error);
        // Searching backwards from position 0 can match only at the start, so nothing, not even
        // the program's name, may stand before the parser's message.
        EXPECT_EQ(result.message.rfind(row.prefix, 0), 0u) << result.message;
        EXPECT_EQ(result.exitStatus(), 2);
        // Watched, the same file gets the same message.
        const CommandLine watched = parseArgs({"--watch", dir / "r.txt"});
        EXPECT_EQ(watched.outcome, CommandLine::Outcome::Error);
        EXPECT_EQ(watched.message, result.message);
    }
}

TEST(CommandLine, ReadsEveryOptionAndWritesNothing) {
    TempFolder dir("cli-good");
    // Three events among five lines: the comment and the blank line yield none, and the background
    // event carries no finger or position.
    writeFile(dir / "r.txt", "# two taps\n3 began 0 10 20\n3 ended 0 10 20\n\n9 background\n");
    CommandLine result = parseArgs({"--size", "800x600", "--fit", "stretch", "--fullscreen", "--headless", "--frames", "900", "--seed", "7",
                                "--settings", dir / "settings.json", "--assets", VANTRELL_TEST_ASSETS, "--replay",
                                dir / "r.txt", "--record", dir / "out.txt", "--autoplay=100", "--trace", dir / "t.txt",
                                "--screenshot", "0:" + (dir / "a.png"), "--screenshot", "60:" + (dir / "b.png"),
                                "--dump", "5:" + (dir / "d.json"), "--renderer", "software"});
    ASSERT_EQ(result.outcome, CommandLine::Outcome::Run) << result.message;
    const app::Options& o = result.options;
    EXPECT_EQ(o.size, (engine::Size{800, 600}));
    EXPECT_TRUE(o.sizeGiven && o.fullscreen && o.headless);
    EXPECT_EQ(o.fit, engine::Fit::Stretch);
    EXPECT_EQ(parseArgs({"--fit", "keep"}).options.fit, engine::Fit::Keep);
    EXPECT_EQ(parseArgs({}).options.fit, engine::Fit::Keep) << "the art keeps its proportions unless asked otherwise";
    EXPECT_EQ(o.frames, 900);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.settingsPath, dir / "settings.json");
    EXPECT_EQ(o.assetDir, VANTRELL_TEST_ASSETS);
    // Taken once and kept, because reading the events empties the reader.
    const std::vector<engine::ReplayEvent> replay = eventsOf(o);
    ASSERT_EQ(replay.size(), 3u);
    EXPECT_EQ(replay[0].frame, 3);
    EXPECT_EQ(replay[2].event.kind, engine::InputEvent::Kind::Background);
    EXPECT_EQ(o.recordPath, dir / "out.txt");
    EXPECT_EQ(o.autoplayMs, 100);
    EXPECT_EQ(o.tracePath, dir / "t.txt");
    // Screenshots keep the order in which they were given, and frame 0 is a valid frame to ask
    // for.
    EXPECT_EQ(o.screenshots, (std::vector<app::FrameOutput>{{0, dir / "a.png"}, {60, dir / "b.png"}}));
    EXPECT_EQ(o.dumps, (std::vector<app::FrameOutput>{{5, dir / "d.json"}}));
    EXPECT_EQ(o.renderer, app::RendererChoice::Software);

    // Parsing only notes these paths. The settings file doesn't have to exist either, and isn't
    // created here.
    for (const char* file : {"out.txt", "t.txt", "a.png", "b.png", "d.json", "settings.json"})
        EXPECT_FALSE(std::filesystem::exists(dir / file)) << file;
}

TEST(CommandLine, AReplayPlaysWithItsOwnSeedUnlessSeedIsGiven) {
    TempFolder dir("cli-replay-seed");
    // A "seed" line of its own sets the seed. In the file below, the seed stands inside a comment,
    // where it is ignored.
    writeFile(dir / "seeded.txt", "# vantrell 0.1.0 replay\nseed 41\n3 began 0 10 20\n");
    writeFile(dir / "old.txt", "# vantrell 0.1.0 replay, seed 41\n3 began 0 10 20\n");
    EXPECT_EQ(parseArgs({"--replay", dir / "seeded.txt"}).options.seed, 41u);
    EXPECT_EQ(parseArgs({"--replay", dir / "seeded.txt", "--seed", "5"}).options.seed, 5u);
    // The option wins on either side of --replay, so the file's seed can't simply be applied when
    // its option is reached.
    EXPECT_EQ(parseArgs({"--seed", "5", "--replay", dir / "seeded.txt"}).options.seed, 5u);
    // Zero is a seed like any other. Treating 0 as "not given" would bring back the file's 41.
    EXPECT_EQ(parseArgs({"--seed", "0", "--replay", dir / "seeded.txt"}).options.seed, 0u);
    const CommandLine old = parseArgs({"--replay", dir / "old.txt"});
    ASSERT_EQ(old.outcome, CommandLine::Outcome::Run) << old.message;
    // No seed at all, rather than 0, tells the caller that neither the file nor the command line
    // chose one. The events of such a file still play.
    EXPECT_EQ(old.options.seed, std::nullopt);
    EXPECT_EQ(eventsOf(old.options).size(), 1u);
}

TEST(CommandLine, HintsShowInAWindowUnlessForced) {
    struct Case {
        std::vector<std::string> args;
        bool shown;
    };
    // With no --hints, the answer is the opposite of --headless. An explicit on or off decides
    // alone, which is why hints are shown in the headless third case.
    for (const Case& c : {Case{{}, true}, Case{{"--headless"}, false}, Case{{"--hints", "on", "--headless"}, true},
                          Case{{"--hints", "off"}, false}, Case{{"--hints", "on"}, true}}) {
        const CommandLine result = parseArgs(c.args);
        ASSERT_EQ(result.outcome, CommandLine::Outcome::Run) << result.message;
        EXPECT_EQ(app::hintsShown(result.options.hints, result.options.headless), c.shown) << c.args.size();
    }
}

TEST(CommandLine, DefaultsAndTheBareAutoplay) {
    CommandLine plain = parseArgs({});
    ASSERT_EQ(plain.outcome, CommandLine::Outcome::Run) << plain.message;
    EXPECT_EQ(plain.options.size, (engine::Size{1024, 768}));
    // For frames and seed this asks whether a value is present, so a value of 0 would count as
    // given and fail here.
    EXPECT_FALSE(plain.options.sizeGiven || plain.options.headless || plain.options.frames || plain.options.seed);
    EXPECT_FALSE(plain.options.autoplayMs);
    EXPECT_EQ(plain.options.renderer, app::RendererChoice::Auto);
    // Not installed: the build tree's assets.
    EXPECT_TRUE(std::filesystem::equivalent(plain.options.assetDir, VANTRELL_TEST_ASSETS));

    // A bare --autoplay takes no value from the option after it.
    CommandLine bare = parseArgs({"--autoplay", "--headless"});
    ASSERT_EQ(bare.outcome, CommandLine::Outcome::Run) << bare.message;
    // Without a value the interval is 250 milliseconds. The check after it shows that --headless
    // was still read as an option of its own.
    EXPECT_EQ(bare.options.autoplayMs, 250);
    EXPECT_TRUE(bare.options.headless);
}

TEST(CommandLine, InstalledProgramFindsTheAssetsBesideIt) {
    TempFolder prefix("cli-prefix");
    std::filesystem::create_directories(prefix.path() / "bin");
    // An empty path means that no installed assets were found, here because only the bin folder
    // exists so far.
    EXPECT_EQ(app::installedAssetDir(prefix / "bin/"), "");
    std::filesystem::create_directories(prefix.path() / "share/vantrell/assets");
    // Compares the folders themselves rather than their spelling, so a result that goes through
    // "bin/.." would match too.
    EXPECT_TRUE(std::filesystem::equivalent(app::installedAssetDir(prefix / "bin/"),
                                            prefix.path() / "share/vantrell/assets"));
}

TEST(CommandLine, HelpListsEveryOptionAndVersionPrintsTheProjectVersion) {
    CommandLine help = parseArgs({"--help"});
    ASSERT_EQ(help.outcome, CommandLine::Outcome::Print);
    EXPECT_EQ(help.exitStatus(), 0);
    for (const char* option : {"--size", "--fit", "--fullscreen", "--headless", "--frames", "--seed", "--settings", "--assets",
                               "--replay", "--record", "--autoplay", "--trace", "--screenshot", "--dump", "--renderer",
                               "--help", "--version"}) {
        // Each option on a line of its own, with its description on that line.
        auto at = help.message.find(std::string(option) + " ");
        // Stops the test here, because substr() with a position past the end would throw.
        ASSERT_NE(at, std::string::npos) << option;
        auto lineEnd = help.message.find('\n', at);
        auto line = help.message.substr(at, lineEnd - at);
        // The line is cut from the option's name onward, so its indentation doesn't count. More
        // than eight further characters must follow: for "--fit" that means a length of at least
        // 14.
        EXPECT_GT(line.size(), std::string(option).size() + 8) << "no description on the line: " << line;
    }
    // No option, now or added later, pushes its description onto a line of its own.
    std::istringstream lines(help.message);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("  -")) continue;
        // The search starts after the two-space indent, so the next double space is the gap
        // between the option and its description. An option too long for its column would have no
        // such gap, or nothing after it, and fails below.
        const auto gap = line.find("  ", 2);
        EXPECT_TRUE(gap != std::string::npos && line.find_first_not_of(' ', gap) != std::string::npos)
            << "no description on the line: " << line;
    }

    CommandLine version = parseArgs({"--version"});
    ASSERT_EQ(version.outcome, CommandLine::Outcome::Print);
    // Printed text brings its own final newline, while an error message must hold none.
    EXPECT_EQ(version.message, std::string("vantrell ") + VANTRELL_VERSION + "\n");
}

}  // namespace
