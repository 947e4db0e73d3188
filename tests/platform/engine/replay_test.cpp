// Replay files: what a line means, what is wrong with a bad one, and exact round trips.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <functional>
#include <limits>
#include <optional>
#include <thread>

#include "platform/engine/replay.h"
#include "tests/helpers/temp_folder.h"

namespace {

using engine::InputEvent;
using engine::ReplayEvent;
using Kind = InputEvent::Kind;

// Fills the nested aggregate in declaration order: the frame, then the input event with its kind,
// id and position.
ReplayEvent touchAt(long frame, Kind kind, int id, float x, float y) { return {frame, {kind, id, {x, y}}}; }
// Background and foreground lines carry no id or position; the expected events hold zeros there.
ReplayEvent lifecycleAt(long frame, Kind kind) { return {frame, {kind, 0, {0, 0}}}; }

// Fields may be separated by any run of spaces and tabs, lines may end in \r\n, the last one needs
// no newline, and blank or comment lines yield nothing. Numbers may have an exponent: 1e2 is read
// as 100.
TEST(Replay, ReadsEveryKindOfEvent) {
    const auto result = engine::parseReplay(
        "# a tap, a drag and a trip to the background\n"
        "\n"
        "1 began 0 512 384\n"
        "1 ended 0 512 384\n"
        "  \t\n"
        "  # an indented comment\n"
        "20 began 3 -1.5 0.25\r\n"
        "20\tmoved  3\t10 1e2\r\n"
        "21 cancelled 3 10 100\n"
        "30 background\n"
        "90 foreground");
    ASSERT_EQ(result.error, "");
    // Several events may share a frame, as at 1 and 20; they stay in the order of the file.
    const std::vector<ReplayEvent> expected = {
        touchAt(1, Kind::Began, 0, 512, 384),       touchAt(1, Kind::Ended, 0, 512, 384),
        touchAt(20, Kind::Began, 3, -1.5f, 0.25f),  touchAt(20, Kind::Moved, 3, 10, 100),
        touchAt(21, Kind::Cancelled, 3, 10, 100),   lifecycleAt(30, Kind::Background),
        lifecycleAt(90, Kind::Foreground),
    };
    EXPECT_EQ(result.events, expected);
}

// A file without events gives an empty list and no error, so callers must look at error, not at
// events, to detect a failure. A byte-order mark at the start is skipped.
TEST(Replay, FilesWithoutEventsAreFine) {
    for (const char* text : {"", "\n\n", "# only a comment\n", "\xEF\xBB\xBF# after a byte-order mark\n"}) {
        const auto result = engine::parseReplay(text);
        EXPECT_EQ(result.error, "") << text;
        EXPECT_TRUE(result.events.empty());
    }
}

struct BadReplay {
    // A std::string, not a C string, because some texts contain zero bytes. Those are built with
    // an explicit length, as the plain constructor would stop at the first zero.
    std::string text;
    const char* prefix;  // "replay:LINE: "
    const char* says;    // a word of the reason
};

TEST(Replay, ABadLineIsNamedByItsNumberAndReason) {
    const BadReplay cases[] = {
        {"10 began 0 1 2\n5 ended 0 1 2\n", "replay:2: ", "never decrease"},
        {"1 tap 0 1 2\n", "replay:1: ", "unknown event"},
        {"1 Began 0 1 2\n", "replay:1: ", "unknown event"},
        {"1\n", "replay:1: ", "missing"},
        {"1 began 0 1\n", "replay:1: ", "missing"},
        {"1 began\n", "replay:1: ", "missing"},
        {"1 began 0 1 2 3\n", "replay:1: ", "extra"},
        {"1 began 0 1 2 # tap\n", "replay:1: ", "extra"},
        {"1 background now\n", "replay:1: ", "extra"},
        {"began 0 1 2\n", "replay:1: ", "not a whole number"},
        {"1.5 began 0 1 2\n", "replay:1: ", "not a whole number"},
        {"-1 began 0 1 2\n", "replay:1: ", "negative"},
        {"1000000000001 background\n", "replay:1: ", "too large"},
        {"99999999999999999999999 background\n", "replay:1: ", "too large"},
        {"1 began -1 1 2\n", "replay:1: ", "negative"},
        {"1 began x 1 2\n", "replay:1: ", "not a whole number"},
        {"1 began 99999999999 1 2\n", "replay:1: ", "too large"},
        {"1 began 0 x 2\n", "replay:1: ", "not a number"},
        {"1 began 0 1 2px\n", "replay:1: ", "not a number"},
        {"1 began 0 0x10 2\n", "replay:1: ", "not a number"},
        {"1 began 0 nan 2\n", "replay:1: ", "not a finite number"},
        {"1 began 0 1 inf\n", "replay:1: ", "not a finite number"},
        {"1 began 0 -infinity 1\n", "replay:1: ", "not a finite number"},
        {"1 began 0 1e39 1\n", "replay:1: ", "not a finite number"},
        {std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), "replay:1: ", "unreadable"},
        {std::string("1 began 0 1 2\n\xff\xfe\0garbage\n", 25), "replay:2: ", "unreadable"},
        {"# header\n\n1 began 0 1 2\r\n2 bogus\r\n", "replay:4: ", "unknown event"},
        {"seed\n", "replay:1: ", "missing"},
        {"seed 7 8\n", "replay:1: ", "extra"},
        {"seed x\n", "replay:1: ", "not a whole number"},
        {"seed -1\n", "replay:1: ", "not a whole number"},
        {"seed 4294967296\n", "replay:1: ", "not a whole number"},
        {"seed 0x10\n", "replay:1: ", "not a whole number"},
        {"seed 1\n# again\nseed 1\n", "replay:3: ", "second seed"},
        {"1 background\nseed 3\n", "replay:2: ", "after an event"},
        {"seeds 3\n", "replay:1: ", "not a whole number"},
        {"rules\n", "replay:1: ", "missing value after 'rules'"},
        {"rules a b\n", "replay:1: ", "extra"},
        {"rules a/b\n", "replay:1: ", "not a word"},
        {"version " + std::string(65, '1') + "\n", "replay:1: ", "not a word"},
        {"version 1\nversion 1\n", "replay:2: ", "second version"},
        {"1 background\nrules r1\n", "replay:2: ", "after an event"},
        {"size 1024\n", "replay:1: ", "missing <width> <height>"},
        {"size 1024 0\n", "replay:1: ", "height '0' is not a size"},
        {"size -5 768\n", "replay:1: ", "width '-5' is not a size"},
        {"size 1024 nan\n", "replay:1: ", "not a finite number"},
        {"size 99999 768\n", "replay:1: ", "not a size"},
        {"game-seed 1\ngame-seed 1\n", "replay:2: ", "second game-seed"},
        {"game-seed -3\n", "replay:1: ", "not a whole number"},
    };
    for (const auto& c : cases) {
        // Printed through PrintToString so that newlines and unprintable bytes appear escaped in a
        // failure message.
        SCOPED_TRACE(::testing::PrintToString(c.text));
        const auto result = engine::parseReplay(c.text);
        EXPECT_TRUE(result.error.starts_with(c.prefix)) << result.error;
        EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
        EXPECT_EQ(result.error.find('\n'), std::string::npos) << "the message is one line";
        // This holds even when good lines come before the bad one, as in the first case, so a
        // caller cannot replay half a file by mistake.
        EXPECT_TRUE(result.events.empty()) << "a bad file yields no events at all";
    }
}

TEST(Replay, TheSeedLineBeforeTheEventsGivesTheRecordedSeed) {
    struct Case {
        const char* text;
        // Optional, because seed 0 is a valid seed and must differ from a file that names none.
        std::optional<std::uint32_t> seed;
    };
    // 4294967295 is the largest value of 32 bits; one more is refused among the bad lines above. A
    // seed mentioned inside a comment does not count.
    const Case cases[] = {
        {"# vantrell 0.1.0 replay\nseed 7\n1 began 0 1 2\n", 7u},
        {"  seed\t4294967295  \r\n", 4294967295u},
        {"seed 0\n", 0u},
        {"# vantrell 0.1.0 replay, seed 7\n1 began 0 1 2\n", std::nullopt},  // files from before the seed line
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        const auto result = engine::parseReplay(c.text);
        ASSERT_EQ(result.error, "");
        EXPECT_EQ(result.seed, c.seed);
    }
    EXPECT_EQ(engine::formatReplaySeed(4294967295u), "seed 4294967295");
    // formatReplaySeed returns the line without its newline, so the caller adds it.
    EXPECT_EQ(engine::parseReplay(engine::formatReplaySeed(12) + "\n").seed, 12u);
}

TEST(Replay, TheHeaderSaysWhatTheReplayIsAndReadsBackAsWritten) {
    struct Case {
        std::string text;
        // The values stand in the order version, rules, size, session seed, game seed. Missing
        // words are empty strings, the other missing fields nullopt.
        engine::ReplayHeader header;
    };
    const Case cases[] = {
        {"", {}},
        {"seed 7\n1 began 0 1 2\n", {"", "", std::nullopt, 7u, std::nullopt}},
        {"version 0.1.0\nrules 5337921abe722fd6\nsize 1365 768\nseed 3\n",
         {"0.1.0", "5337921abe722fd6", engine::Size{1365, 768}, 3u, std::nullopt}},
        // One game: its seed and no session's; in any order, comments between.
        {"game-seed 4294967295\n# one game\nsize 933.333313 700\nrules r_2+b.c-d\n",
         {"", "r_2+b.c-d", engine::Size{933.333313f, 700}, std::nullopt, 4294967295u}},
        // A session whose first game was given its seed.
        {"seed 1\ngame-seed 2\n", {"", "", std::nullopt, 1u, 2u}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        const auto result = engine::parseReplay(c.text);
        ASSERT_EQ(result.error, "");
        EXPECT_EQ(result.header, c.header);
        // A replay is a single game when it has a game seed and no session seed. With seed 1 and
        // game-seed 2 it is still a session, so oneGame is false.
        EXPECT_EQ(result.header.oneGame(), c.header.gameSeed && !c.header.seed);
        // The round trip compares headers and not texts, since comments and the order of the lines
        // in the input are not kept.
        EXPECT_EQ(engine::parseReplay(engine::formatReplayHeader(result.header)).header, c.header);
    }
    // Whatever order was read, the header is written in this fixed one, with a newline after each
    // line, the last included.
    EXPECT_EQ(engine::formatReplayHeader({"0.1.0", "r", engine::Size{1024, 768}, 5u, 6u}),
              "version 0.1.0\nrules r\nsize 1024 768\nseed 5\ngame-seed 6\n");
}

// The message quotes the offending field. With 10000 characters in it, an uncut quote would break
// the limit of 200 below.
TEST(Replay, AQuotedBadFieldIsCutShort) {
    const auto result = engine::parseReplay("1 began 0 " + std::string(10000, 'x') + " 2\n");
    EXPECT_TRUE(result.error.starts_with("replay:1: "));
    EXPECT_LT(result.error.size(), 200u);
}

TEST(Replay, FormattedLinesReadBackAsExactlyTheSameEvents) {
    // Values that are easily lost in text: a third has no finite decimal form, 1e-7 and the
    // smallest denormal need an exponent or many zeros, and the largest floats sit at the edge of
    // overflow.
    const float awkward[] = {0.0f,    -0.0f,    0.1f,      1.0f / 3.0f,    -1.5f,  1e-7f,
                             511.99f, 1024.0f,  123456.79f, FLT_MAX, -FLT_MAX, std::numeric_limits<float>::denorm_min()};
    std::vector<ReplayEvent> events;
    long frame = 0;
    for (float x : awkward) {
        events.push_back(touchAt(frame, Kind::Began, 0, x, -x));
        // The increment comes after the use, so began and moved share a frame, and ended and
        // cancelled share the next. Twelve values fill frames 0 to 23, in the rising order the
        // parser demands.
        events.push_back(touchAt(frame++, Kind::Moved, 7, x / 3, x));
        // 2147483647 is the largest 32-bit int and must be accepted as a touch id.
        events.push_back(touchAt(frame, Kind::Ended, 2147483647, x, 1));
        events.push_back(touchAt(frame++, Kind::Cancelled, 1, 0, x));
    }
    // The highest allowed frame is itself valid, and both events may use it.
    events.push_back(lifecycleAt(engine::kMaxReplayFrame, Kind::Background));
    events.push_back(lifecycleAt(engine::kMaxReplayFrame, Kind::Foreground));

    std::string text;
    for (const auto& event : events) text += engine::formatReplayLine(event) + "\n";
    const auto result = engine::parseReplay(text);
    ASSERT_EQ(result.error, "");
    // The loop below indexes both lists with one counter, so their sizes must agree first.
    ASSERT_EQ(result.events.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(result.events[i], events[i]) << engine::formatReplayLine(events[i]);
    }
}

TEST(Replay, LinesAreWrittenInTheirShortestForm) {
    EXPECT_EQ(engine::formatReplayLine(touchAt(12, Kind::Began, 0, 512, 384)), "12 began 0 512 384");
    // The float nearest to 0.1 is written as 0.1 and not as 0.100000001: just as many digits as
    // are needed to read the same value back.
    EXPECT_EQ(engine::formatReplayLine(touchAt(3, Kind::Ended, 4, 0.1f, -2.75f)), "3 ended 4 0.1 -2.75");
    EXPECT_EQ(engine::formatReplayLine(lifecycleAt(30, Kind::Background)), "30 background");
    EXPECT_EQ(engine::formatReplayLine(lifecycleAt(90, Kind::Foreground)), "90 foreground");
}

TEST(Replay, LoadingAFileThatCannotBeReadIsAnError) {
    testing_support::TempFolder folder;
    EXPECT_TRUE(engine::loadReplay(folder / "missing.txt").error.starts_with("replay:"));
    // A folder exists but cannot be read as a file. Like a missing file, it gives an error that
    // starts with replay: and returns normally.
    EXPECT_TRUE(engine::loadReplay(folder.path().string()).error.starts_with("replay:"));

    testing_support::writeFile(folder / "r.txt", "5 began 1 2 3\n4 ended 1 2 3\n");
    // Errors in the content pass through loadReplay with their line number, just as parseReplay
    // reports them.
    EXPECT_TRUE(engine::loadReplay(folder / "r.txt").error.starts_with("replay:2: "));
    testing_support::writeFile(folder / "empty.txt", "");
    // An empty file is a valid replay without events and must not be confused with one that failed
    // to load.
    const auto empty = engine::loadReplay(folder / "empty.txt");
    EXPECT_EQ(empty.error, "");
    EXPECT_TRUE(empty.events.empty());
}

TEST(Replay, LimitsMakeAnEndlessOrHostileTextABadLine) {
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    };
    std::string crowded;
    for (long i = 0; i <= engine::kMaxReplayEventsPerFrame; ++i) crowded += "7 moved 0 1 1\n";
    // The first text is all zero bytes without a newline, yet the length is what gets reported:
    // the limit has to work without the end of the line being found. Comments are held to it as
    // well.
    const Case cases[] = {
        {"a line without end", std::string(engine::kMaxReplayLineBytes + 1, '\0'), "replay:1: the line is longer than"},
        {"a long comment", "1 began 0 1 1\n#" + std::string(engine::kMaxReplayLineBytes, 'x') + "\n",
         "replay:2: the line is longer than"},
        {"past the last frame", "10000001 background\n", "replay:1: frame '10000001' is too large (at most 10000000)"},
        {"one frame crowded", crowded, "replay:1001: more than 1000 events in frame 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(engine::parseReplay(c.text).error.starts_with(c.error)) << engine::parseReplay(c.text).error;
    }
    // The text in front is 19 characters long; adding the limit less 20 zeros and the final 1
    // gives exactly the limit. The leading zeros leave the y value at 1, and the newline added
    // below is not counted.
    const std::string longest = "10000000 began 0 1 " + std::string(engine::kMaxReplayLineBytes - 20, '0') + "1";
    ASSERT_EQ(longest.size(), engine::kMaxReplayLineBytes);
    EXPECT_EQ(engine::parseReplay(longest + "\n").error, "") << "the limits themselves are allowed";
}

// A pipe that never ends: a reader that waited for the end before the first event would never return.
TEST(Replay, AnEndlessPipeIsReadAsItComes) {
    testing_support::TempFolder folder;
    const std::string pipe = folder / "pipe";
    // Mode 0600 lets the owner of the pipe both read and write it, which the two sides of this
    // test need.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The writer learns that the reader has gone from a failed write, not from a signal.
    struct IgnoredBrokenPipes {
        // By default SIGPIPE ends the whole process. The setting applies to all threads, so the
        // old handler is kept and put back when the test leaves its scope, also on an early
        // return.
        IgnoredBrokenPipes() : old(::signal(SIGPIPE, SIG_IGN)) {}
        ~IgnoredBrokenPipes() { ::signal(SIGPIPE, old); }
        sighandler_t old;
    } ignored;
    struct Feed {
        const char* name;
        std::function<std::string(long)> chunk;  // the bytes written in round n, for ever
        std::string error;                       // what the reader says, empty: it reads on
    };
    // The events feed writes its round number as the frame, so the frames rise by one from 0. The
    // zeros feed never sends a newline, so a reader looking for the end of the line must give up
    // at the length limit.
    const Feed feeds[] = {
        {"events", [](long n) { return std::to_string(n) + " moved 0 5 5\n"; }, ""},
        {"zeros", [](long) { return std::string(4096, '\0'); }, "replay:1: the line is longer than"},
    };
    for (const auto& feed : feeds) {
        SCOPED_TRACE(feed.name);
        // Opening a pipe for writing waits until somebody opens it for reading, so the writer
        // needs a thread of its own while this one creates the reader.
        std::thread writer([&] {
            const int fd = ::open(pipe.c_str(), O_WRONLY);
            for (long n = 0;; ++n) {
                const std::string bytes = feed.chunk(n);
                // Once the reader has closed its end, write returns -1 because the signal is
                // ignored. This is the only way out of the loop.
                if (::write(fd, bytes.data(), bytes.size()) < 0) break;  // the reader has gone
            }
            ::close(fd);
        });
        {
            // The reader lives in a block of its own so that it is destroyed, and the pipe closed,
            // before the join. Otherwise the writer would block on a full pipe and the join would
            // wait for ever.
            auto reader = engine::ReplayReader::fromFile(pipe);
            long events = 0;
            // The events feed has no end, so the count stops the loop there; with zeros, peek
            // returns null as soon as the line is too long.
            while (events < 200000 && reader->peek()) {
                // The number of events taken so far equals the frame of the next one, so a lost,
                // repeated or reordered line shows at once.
                EXPECT_EQ(reader->peek()->frame, events);
                reader->pop();
                ++events;
            }
            EXPECT_TRUE(reader->error().starts_with(feed.error)) << reader->error();
            if (feed.error.empty()) {
                // Reaching the full count shows that events were handed out while the writer was
                // still running.
                EXPECT_EQ(events, 200000);
            }
        }
        writer.join();
    }
}

}  // namespace
