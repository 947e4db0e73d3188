// The game under a real window manager (openbox on a private Xvfb, started by
// with_window_manager.sh): its title, icon and class read back with xprop; full
// screen by F11, Alt+Enter and --fullscreen, and back; and a game that stands
// still while another window has the focus. Skips, saying why, without them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/helpers/running_game.h"
#include "tests/helpers/trace_records.h"

namespace {

using app_testing::commandOutput;
using app_testing::firstLine;
using app_testing::RunningGame;
using app_testing::waitFor;
using app_testing::whyNoWindowTest;
using testing_support::readFile;
using testing_support::TempFolder;
using namespace std::chrono_literals;

// Drives the game from outside as a child process: keys and clicks go in through xdotool, and
// results come back from xprop, xwininfo and the trace file the game writes. The fixture skips or
// measures the screen first, and each test then gets its window from windowOf before it sends any
// input. The game and the window manager react in their own time, so the checks poll with waitFor
// instead of reading once.
struct Geometry {
    int x = -1, y = -1, width = 0, height = 0;
    friend bool operator==(const Geometry&, const Geometry&) = default;
};

// Lets a failed assertion print a geometry: x 0, y 0, width 1024, height 768 reads as
// 1024x768+0+0.
std::ostream& operator<<(std::ostream& out, const Geometry& g) {
    return out << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

/// A number xwininfo prints after `label` ("Width:", "Absolute upper-left X:").
int xwininfoField(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    // atoi skips the blanks after the label and stops at the first non-digit. A missing label
    // gives -1, which no real width or height equals.
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

/// Where a window (an id, or "-root") stands on the screen.
Geometry geometryOf(const std::string& window) {
    // xwininfo takes the root window as a flag of its own; other windows need -id before the
    // number.
    const std::string which = window == "-root" ? window : "-id " + window;
    const std::string info = commandOutput("xwininfo " + which + " 2>/dev/null");
    return {xwininfoField(info, "Absolute upper-left X:"), xwininfoField(info, "Absolute upper-left Y:"),
            xwininfoField(info, "Width:"), xwininfoField(info, "Height:")};
}

bool fullScreenState(const std::string& window) {
    // The property can hold several states at once, so this searches for the one atom. A window
    // without the property prints no such atom and counts as not full screen.
    return commandOutput("xprop -id " + window + " _NET_WM_STATE").find("_NET_WM_STATE_FULLSCREEN") !=
           std::string::npos;
}

class WindowManager : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = whyNoWindowTest({"xdotool", "xwininfo"}); !why.empty()) GTEST_SKIP() << why;
        // A window manager that follows the EWMH standard puts this property on the root window,
        // so its absence means nobody would answer the focus and full-screen requests.
        if (commandOutput("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos)
            GTEST_SKIP() << "no window manager runs on this display";
        screen = geometryOf("-root");
    }

    /// The game's window, once it shows its first scene.
    std::string windowOf(const RunningGame& game, const std::string& trace) {
        // --sync waits for a matching window to exist, and timeout ends that wait after 20
        // seconds, leaving the id empty.
        const std::string window = firstLine("timeout 20 xdotool search --sync --onlyvisible --pid " +
                                             std::to_string(game.pid()));
        // The ASSERT macros need a void function, so this only records the failure; callers must
        // check for an empty id themselves before using it.
        EXPECT_FALSE(window.empty()) << "no window appeared";
        EXPECT_TRUE(waitFor([&] { return traced(trace, "\tscene\tMainScreen\n"); })) << readFile(trace);
        return window;
    }
    // Rereads the whole trace on each call. The tabs and newline in `record` keep it from matching
    // inside a longer field.
    static bool traced(const std::string& trace, const std::string& record) {
        return readFile(trace).find(record) != std::string::npos;
    }
    /// Gives the window the focus through the window manager, then presses `keys` there.
    static void press(const std::string& window, const std::string& keys) {
        // The key command names no window, so it goes to whichever has the focus; --sync makes the
        // activation finish first. A failed assertion here leaves only this helper, not the
        // calling test.
        ASSERT_EQ(std::system(("xdotool windowactivate --sync " + window + " key --clearmodifiers " + keys).c_str()),
                  0);
    }

    Geometry screen;
    // Belongs to the fixture, so it outlives the games that the test bodies declare as locals and
    // that write into it.
    TempFolder dir{"window-manager"};
};

TEST_F(WindowManager, TheWindowHasTheGamesNameIconAndTheLauncherEntrysClass) {
    RunningGame game(dir, {"--trace", "t.txt", "--settings", "s.json", "--renderer", "software"});
    const std::string window = windowOf(game, dir / "t.txt");
    ASSERT_FALSE(window.empty());

    const std::string id = "xprop -id " + window + " ";
    EXPECT_EQ(commandOutput(id + "WM_NAME"), "WM_NAME(STRING) = \"Vantrell\"");
    EXPECT_EQ(commandOutput(id + "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) = \"Vantrell\"");

    std::ifstream desktopFile(VANTRELL_DESKTOP_FILE);
    std::string line, startupClass;
    // "StartupWMClass=" is 15 characters long, so substr(15) keeps just the value. If the key
    // appears twice, the last one counts.
    while (std::getline(desktopFile, line))
        if (line.rfind("StartupWMClass=", 0) == 0) startupClass = line.substr(15);
    ASSERT_FALSE(startupClass.empty()) << "the launcher entry names no StartupWMClass";
    // WM_CLASS holds the instance name, then the class. Desktops compare StartupWMClass with it to
    // tie a window to its launcher entry.
    EXPECT_EQ(commandOutput(id + "WM_CLASS"), "WM_CLASS(STRING) = \"vantrell\", \"" + startupClass + "\"");

    // The icon: width, height, then that many ARGB pixels, not all of them blank.
    std::istringstream icon(commandOutput(id + "-notype 32c _NET_WM_ICON"));
    std::string name, equals, width, height;
    icon >> name >> equals >> width >> height;
    // Extraction splits on blanks only, so the commas xprop prints between the numbers stay
    // attached to both values.
    EXPECT_EQ(width + " " + height, "128, 128,") << "no 128x128 icon on the window";
    long opaque = 0, pixels = 0;
    // stoul stops at the trailing comma, and the top byte is alpha: 4278190080 is 0xff000000,
    // which shifts down to 0xff and counts as opaque. Partly transparent pixels do not count.
    for (std::string pixel; icon >> pixel; ++pixels) opaque += (std::stoul(pixel) >> 24) == 0xff;
    EXPECT_EQ(pixels, 128 * 128);
    EXPECT_GT(opaque, pixels / 2) << "the icon is mostly see-through: not the game's art";
    EXPECT_EQ(game.stop(), 0);
}

TEST_F(WindowManager, F11AltEnterAndTheStartFlagCoverTheScreenAndComeBack) {
    const Geometry full{0, 0, screen.width, screen.height};
    // Both halves matter: the state is what the window manager reports, the geometry is what the
    // window really covers.
    auto fullScreen = [&](const std::string& w) { return fullScreenState(w) && geometryOf(w) == full; };
    auto windowed = [&](const std::string& w) {
        // Position is left out, since the window manager chooses where a window goes.
        const Geometry g = geometryOf(w);
        return !fullScreenState(w) && g.width == 1024 && g.height == 768;
    };
    for (const std::string keys : {"F11", "alt+Return"}) {
        SCOPED_TRACE(keys);
        RunningGame game(dir, {"--trace", "t.txt", "--settings", "s.json", "--renderer", "software"});
        const std::string window = windowOf(game, dir / "t.txt");
        ASSERT_FALSE(window.empty());
        // The keys toggle, so the starting state has to be settled before the first press.
        ASSERT_TRUE(waitFor([&] { return windowed(window); })) << geometryOf(window);
        press(window, keys);
        EXPECT_TRUE(waitFor([&] { return fullScreen(window); })) << geometryOf(window) << " on " << screen;
        press(window, keys);
        EXPECT_TRUE(waitFor([&] { return windowed(window); })) << geometryOf(window);
        EXPECT_EQ(game.stop(), 0);
    }
    RunningGame game(dir, {"--fullscreen", "--trace", "t.txt", "--settings", "s.json", "--renderer", "software"});
    const std::string window = windowOf(game, dir / "t.txt");
    ASSERT_FALSE(window.empty());
    // Here the window starts out covering the screen, so F11 must bring it to 1024x768 without an
    // earlier windowed size to return to.
    EXPECT_TRUE(waitFor([&] { return fullScreen(window); })) << geometryOf(window) << " on " << screen;
    press(window, "F11");
    EXPECT_TRUE(waitFor([&] { return windowed(window); })) << geometryOf(window);
    EXPECT_EQ(game.stop(), 0);
}

long frameOf(const std::string& record) { return testing_support::parseTraceLine(record).frame; }

TEST_F(WindowManager, AGameStandsStillWhileAnotherWindowHasTheFocus) {
    const std::string trace = dir / "t.txt";
    RunningGame game(dir, {"--trace", "t.txt", "--settings", "s.json", "--renderer", "software"});
    const std::string window = windowOf(game, trace);
    ASSERT_FALSE(window.empty());
    press(window, "Return");
    ASSERT_TRUE(waitFor([&] { return traced(trace, "\tscene\tPlay_Area\n"); })) << readFile(trace);
    ASSERT_TRUE(waitFor([&] { return traced(trace, "\tlog\tcall_kild_rober()\n"); }));

    // A second copy of the game, on its own settings file, takes the focus (a small window in
    // the middle, so the first one's corner stays in sight).
    RunningGame other(dir,
                      {"--size", "400x300", "--trace", "other.txt", "--settings", "other.json", "--renderer", "software"},
                      "other-output.txt");
    const std::string otherWindow = windowOf(other, dir / "other.txt");
    ASSERT_FALSE(otherWindow.empty());
    // Activated explicitly, because a new window does not have to be given the focus.
    ASSERT_EQ(std::system(("xdotool windowactivate --sync " + otherWindow).c_str()), 0);
    ASSERT_TRUE(waitFor([&] { return traced(trace, "\tengine\tstop_loop\n"); })) << readFile(trace);
    // Taken only after the stop record has appeared, so any later difference is something the game
    // did in the background.
    const std::string away = readFile(trace);
    // Longer than an untouched cop lives (about five seconds after the first robber comes).
    std::this_thread::sleep_for(8s);
    EXPECT_EQ(readFile(trace), away) << "the game went on while another window had the focus";

    // A click on the game brings it back, and is no touch.
    ASSERT_EQ(std::system(("xdotool mousemove --window " + window + " 60 60 click 1").c_str()), 0);
    ASSERT_TRUE(waitFor([&] { return traced(trace, "\tengine\tstart_loop\n"); })) << readFile(trace);
    // Left alone from where it stood, the cop falls some seconds later.
    ASSERT_TRUE(waitFor([&] { return traced(trace, "\tlog\tCall_Kild_Cops(...)\n"); })) << readFile(trace);

    const auto records = testing_support::linesOf(readFile(trace));
    // These are positions in `records`, not frame numbers; -1 means not found yet.
    long stopped = -1, started = -1, died = -1, played = -1;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string& r = records[i];
        if (r.find("\tscene\tPlay_Area") != std::string::npos) played = long(i);
        if (r.find("\tengine\tstop_loop") != std::string::npos && stopped < 0) stopped = long(i);
        // Counts only after a stop, so a start_loop from before the game lost the focus is not
        // taken for its return.
        if (r.find("\tengine\tstart_loop") != std::string::npos && started < 0 && stopped >= 0) started = long(i);
        if (r.find("\tlog\tCall_Kild_Cops(...)") != std::string::npos && died < 0) died = long(i);
        // `started` is set just above, so neither the stop record nor the start record that ends
        // the gap is reported.
        if (stopped >= 0 && started < 0 && long(i) > stopped)
            ADD_FAILURE() << "in the background: " << r;
        if (started >= 0 && r.find("\ttouch\tbegan\t0\t") != std::string::npos)
            ADD_FAILURE() << "the click that brought the window back was a touch: " << r;
    }
    ASSERT_GE(started, 0);
    // With the stop at index 40, the start must be at 41.
    EXPECT_EQ(started, stopped + 1) << "nothing happens between going away and coming back";
    EXPECT_GT(died, started) << "the cop fell only after the game came back";
    // Measured in the game's own frames, not in seconds, so the time spent waiting in the
    // background does not enter either count by itself.
    const long playedFrames = frameOf(records[stopped]) - frameOf(records[played]);
    const long afterwards = frameOf(records[died]) - frameOf(records[started]);
    EXPECT_LT(playedFrames, 300) << "it went away before the first strike was due";
    RecordProperty("frames_before_leaving", std::to_string(playedFrames));
    RecordProperty("frames_after_coming_back", std::to_string(afterwards));
    std::printf("window manager: played %ld frames, away at frame %ld, back at frame %ld, the cop fell %ld frames "
                "later\n",
                playedFrames, frameOf(records[stopped]), frameOf(records[started]), afterwards);
    EXPECT_EQ(readFile(dir / "output.txt"), "") << "the terminal stays quiet in a window too";
    EXPECT_EQ(game.stop(), 0);
    EXPECT_EQ(other.stop(), 0);
}

}  // namespace
