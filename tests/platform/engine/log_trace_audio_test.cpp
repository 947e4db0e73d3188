// The debug log, the trace file and the audio front's trace records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/audio.h"
#include "platform/engine/log.h"
#include "platform/engine/trace.h"
#include "tests/helpers/log_capture.h"
#include "tests/helpers/temp_folder.h"

namespace {

using testing_support::LogCapture;
using testing_support::readFile;
using testing_support::TempFolder;

// Each call becomes one entry in log.lines: printf conversions are applied, a 5000-character
// message arrives whole, and a newline at the end of the message is dropped.
TEST(Log, FormatsLinesOfAnyLength) {
    LogCapture log;
    engine::log("Is_High_Score===%d", 135);
    // %3.0f rounds to a whole number and pads it to at least three columns: 5.0 becomes two spaces
    // and a 5, while 1000.4 becomes 1000, since the width is a minimum and cuts nothing.
    engine::log("Toched Ended...:Point(POSX*%3.0f,POSY*%3.0f)", 5.0, 1000.4);
    const std::string longText(5000, 'a');
    engine::log("<%s>", longText.c_str());
    engine::log("trailing newline\n");
    // Stops the test on a wrong count, because the indexing below would read past the end of the
    // vector.
    ASSERT_EQ(log.lines.size(), 4u);
    EXPECT_EQ(log.lines[0], "Is_High_Score===135");
    EXPECT_EQ(log.lines[1], "Toched Ended...:Point(POSX*  5,POSY*1000)");
    EXPECT_EQ(log.lines[2], "<" + longText + ">");
    EXPECT_EQ(log.lines[3], "trailing newline");
}

TEST(Log, WithoutASinkLinesGoToStandardError) {
    // An empty sink leaves the line without a receiver, so it falls through to standard error,
    // where the missing newline is added.
    engine::setLogSink({});
    ::testing::internal::CaptureStderr();
    engine::log("Sound_btn_sp");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Sound_btn_sp\n");
}

// The terminal shows problems, one line each, and the game's own lines only when asked.
TEST(Log, StandardErrorShowsProblemsAndDebugLinesOnlyWhenVerbose) {
    struct Case {
        bool verbose;
        const char* stderrText;
    };
    // A systemLog line starts with the tag passed to it, a problem line with the name given to
    // setLogConsole, and an engine::log line with neither. On the terminal a newline inside a
    // message turns into a space.
    const Case cases[] = {
        {false, "vantrell: missing image: Cop.png (two lines)\n"},
        {true, "main: started second part\nSound_btn_sp\nvantrell: missing image: Cop.png (two lines)\n"},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the lines of the previous round out of the exact
        // comparison below.
        LogCapture log;
        engine::setLogConsole({"vantrell", c.verbose});
        ::testing::internal::CaptureStderr();
        // This line reaches the terminal in the verbose case but is absent from log.lines in both:
        // systemLog bypasses the sink.
        engine::systemLog("main", "started\nsecond part");
        engine::log("Sound_btn_sp");
        engine::problem("missing image: %s (two\nlines)", "Cop.png");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.stderrText) << "verbose " << c.verbose;
        // The sink (the trace) holds both kinds, whatever the terminal shows.
        EXPECT_EQ(log.lines, (std::vector<std::string>{"Sound_btn_sp", "missing image: Cop.png (two\nlines)"}));
        // The console settings outlive this test, so they are put back to their defaults. The
        // check above is an EXPECT, which does not leave the function, so the reset also runs
        // after a mismatch.
        engine::setLogConsole({});
    }
}

// A record is the current frame number, a kind and a text, joined by tabs. The text may hold tabs
// of its own, which pass through as further columns.
TEST(Trace, RecordsAreTabSeparatedFrameFirstAndReachTheFileAtOnce) {
    TempFolder folder;
    const std::string path = folder / "trace.txt";
    // Declared outside the block so that it outlives the trace, which holds a pointer to it.
    std::vector<std::string> captured;
    {
        engine::Trace trace;
        ASSERT_TRUE(trace.open(path));
        trace.captureTo(&captured);
        trace.record("scene", "MainScreen");
        // The number stays in force until it is set again: both records below carry 301, the one
        // above the initial 0.
        trace.setFrame(301);
        trace.record("touch", "began\t0\t512\t384");
        // The newline is written as a space; otherwise the record would spread over two lines, the
        // second without a frame or kind.
        trace.record("log", "two\nlines");
        // Still open: every finished record is already in the file, so a kill loses at most one.
        EXPECT_EQ(readFile(path), "0\tscene\tMainScreen\n301\ttouch\tbegan\t0\t512\t384\n301\tlog\ttwo lines\n");
    }
    EXPECT_EQ(captured, (std::vector<std::string>{"0\tscene\tMainScreen", "301\ttouch\tbegan\t0\t512\t384",
                                                  "301\tlog\ttwo lines"}));
}

TEST(Trace, AnUnwritablePathFailsToOpenAndRecordsStillCapture) {
    TempFolder folder;
    engine::Trace trace;
    // The parent folders do not exist and open does not create them, so it reports false.
    EXPECT_FALSE(trace.open(folder / "no/such/folder/trace.txt"));
    EXPECT_FALSE(trace.isOpen());
    std::vector<std::string> captured;
    trace.captureTo(&captured);
    // Capturing does not depend on an open file, so the record still arrives, stamped with the
    // initial frame 0.
    trace.record("engine", "pause");
    EXPECT_EQ(captured, std::vector<std::string>{"0\tengine\tpause"});
}

TEST(Trace, VolumesHaveOneDecimal) {
    // Values are rounded to one decimal, so 0.04 gives 0.0 and 0.96 gives 1.0. Plain printf
    // formatting would turn -0.0 and -0.01 into -0.0; here the sign is dropped.
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0.0"}, {1.0f, "1.0"}, {0.5f, "0.5"}, {0.04f, "0.0"}, {-0.0f, "0.0"}, {-0.01f, "0.0"}, {0.96f, "1.0"},
    };
    for (const auto& [volume, text] : cases) EXPECT_EQ(engine::formatVolume(volume), text) << volume;
}

// Remembers what reached the device.
class DeviceLog final : public engine::AudioBackend {
public:
    void playMusic(const std::string& file, bool loop) override { calls.push_back("music " + file + (loop ? " loop" : "")); }
    // Volumes are noted with one decimal, so the tests compare them at that precision.
    void setMusicVolume(float v) override { calls.push_back("music volume " + engine::formatVolume(v)); }
    void setEffectsVolume(float v) override { calls.push_back("effects volume " + engine::formatVolume(v)); }
    void preloadEffect(const std::string& file) override { calls.push_back("preload " + file); }
    void playEffect(const std::string& file) override { calls.push_back("effect " + file); }
    void stopAllEffects() override { calls.push_back("stop"); }
    std::vector<std::string> calls;
};

TEST(Audio, EveryCallReachesTheDeviceAndAllButPreloadAreReported) {
    DeviceLog device;
    engine::Audio audio(device);
    std::vector<std::string> records;
    // The observer receives finished record texts, without a frame number or a kind in front.
    audio.setObserver([&](const std::string& record) { records.push_back(record); });

    audio.preloadEffect("gun_shot.wav");
    audio.playBackgroundMusic("Menu_Music.mp3", true);
    audio.playBackgroundMusic("jingle.mp3", false);
    audio.setBackgroundMusicVolume(0.0f);
    audio.setEffectsVolume(1.0f);
    audio.stopAllEffects();
    audio.playEffect("gun_shot.wav");

    // Both lists keep the order of the calls. Seven calls give seven device entries but six
    // records, as the preload is left out, and a record spells out noloop where the device entry
    // just omits loop.
    EXPECT_EQ(records, (std::vector<std::string>{"music_play\tMenu_Music.mp3\tloop", "music_play\tjingle.mp3\tnoloop",
                                                 "music_volume\t0.0", "effects_volume\t1.0", "effects_stop_all",
                                                 "effect_play\tgun_shot.wav"}));
    EXPECT_EQ(device.calls, (std::vector<std::string>{"preload gun_shot.wav", "music Menu_Music.mp3 loop",
                                                      "music jingle.mp3", "music volume 0.0", "effects volume 1.0",
                                                      "stop", "effect gun_shot.wav"}));
}

// Clamping happens before the value is stored, reported or passed on: 1.5 shows up as 1.0 in the
// getter, the record and the device call, and -2.0 as 0.0.
TEST(Audio, VolumesOutsideZeroToOneAreClamped) {
    DeviceLog device;
    engine::Audio audio(device);
    std::vector<std::string> records;
    audio.setObserver([&](const std::string& record) { records.push_back(record); });
    audio.setBackgroundMusicVolume(1.5f);
    audio.setEffectsVolume(-2.0f);
    EXPECT_EQ(audio.musicVolume(), 1.0f);
    EXPECT_EQ(audio.effectsVolume(), 0.0f);
    EXPECT_EQ(records, (std::vector<std::string>{"music_volume\t1.0", "effects_volume\t0.0"}));
    EXPECT_EQ(device.calls, (std::vector<std::string>{"music volume 1.0", "effects volume 0.0"}));
}

}  // namespace
