// The application object: the launch steps, the saved settings, and the frame
// loop stopping and starting with the app's life.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "app/store_link.h"
#include "platform/engine/settings.h"
#include "platform/services/services.h"
#include "scenes/design.h"
#include "tests/helpers/menu_fixture.h"
#include "tests/helpers/scoped_env.h"

namespace {

using engine::InputEvent;
using menu_test::MenuFixture;

// Launches the application on a test platform and checks what the launch leaves behind: the
// surface, the menu scene, the order of the trace records, the saved settings and the store link.
// Tests that need saved data write the JSON file first and then launch with its path, because the
// launch itself reads and updates the store. Each test has a folder of its own, made before it and
// removed after it. The last test sends the running application to the background and back to see
// its animations halt and go on.
class LaunchTest : public MenuFixture {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterized tests have slashes in their names, as in Stores/LaunchStoreTest; left in,
        // they would make nested folders instead of one folder name.
        std::replace(name.begin(), name.end(), '/', '_');
        folder = std::filesystem::temp_directory_path() / ("vantrell_menu_" + name);
        // Clears what an interrupted run may have left, so that a case without a file really
        // starts without one.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        path = (folder / "settings.json").string();
    }
    void TearDown() override {
        // Goes first, so that the engine is gone before the folder holding its settings file is
        // removed.
        MenuFixture::TearDown();
        std::filesystem::remove_all(folder);
    }
    void writeStore(const std::string& json) {
        // An empty string leaves the file out altogether, which is not the same as writing an
        // empty file.
        if (json.empty()) return;
        // The unnamed stream closes at the end of this statement, so the text is in the file
        // before the launch reads it.
        std::ofstream(path) << json;
    }

    std::filesystem::path folder;
    std::string path;
};

struct StoreCase {
    const char* label;
    const char* before;  // the file's content before the launch; empty: no file
    int best;            // the best score afterwards, in the store and in Is_High_Score
    // GoogleTest uses this to print the case by its label in its messages instead of dumping the
    // struct's bytes.
    friend void PrintTo(const StoreCase& c, std::ostream* out) { *out << c.label; }
};

class LaunchStoreTest : public LaunchTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(LaunchStoreTest, MarksTheRunLoadsTheBestScoreAndClearsTheScore) {
    const StoreCase& c = GetParam();
    writeStore(c.before);
    launch({1024, 768}, path);

    EXPECT_EQ(Is_High_Score, c.best);
    const std::string line = "Is_High_Score===" + std::to_string(c.best);
    // Frame 0 means that the score was loaded and logged by the launch itself, before any frame
    // ran.
    EXPECT_EQ(frameOf("log", line), 0);

    // What a later run finds in the file, once this one's writes are done.
    eng->settings().flush();
    // A second Settings object reads the file afresh, so the checks see what was written to disk
    // and not what the engine holds in memory.
    engine::Settings reread(path);
    EXPECT_TRUE(reread.getBool("isRunMoreThanOnce"));
    // Asked apart from the value, so that a key never written is not mistaken for the stored 0
    // that the Fresh case expects.
    EXPECT_TRUE(reread.has("Is_High_Score"));
    EXPECT_EQ(reread.getInt("Is_High_Score"), c.best);
    EXPECT_TRUE(reread.has("Is_Score"));
    // The Returning case starts with a score of 40 and must end with 0 here, while its best score
    // of 135 stays.
    EXPECT_EQ(reread.getInt("Is_Score"), 0);
}

// The label becomes the last part of each test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Stores, LaunchStoreTest,
    ::testing::Values(StoreCase{"Fresh", "", 0},
                      StoreCase{"Returning", R"({"Is_High_Score": 135, "Is_Score": 40, "isRunMoreThanOnce": true})",
                                135},
                      // A best score without the first-launch flag is kept, not reset to 0.
                      StoreCase{"BestScoreWithoutFlag", R"({"Is_High_Score": 135})", 135}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(LaunchTest, MakesTheSurfaceAndRunsTheMenuBeforeReadingTheStore) {
    // Start and launch are called separately and no frame is run, so everything checked below
    // comes from the launch alone.
    start();
    app = std::make_unique<AppDelegate>();
    ASSERT_TRUE(eng->launch(*app));

    EXPECT_EQ(platform->surfaceName, "My Game");
    const engine::SurfaceAttributes& a = platform->attributes;
    EXPECT_EQ((std::vector<int>{a.red, a.green, a.blue, a.alpha, a.depth, a.stencil}),
              (std::vector<int>{8, 8, 8, 8, 24, 8}));

    ASSERT_NE(layer<MainScreen>(), nullptr);
    EXPECT_EQ(eng->runningScene()->children().size(), 1u);
    EXPECT_EQ(frameOf("scene", "MainScreen"), 0);
    // The whole list is compared, so an added, lost or reordered audio call fails as well.
    EXPECT_EQ(records("audio"), (std::vector<std::string>{"effects_stop_all", "music_play\tMusic_Background.mp3\tloop",
                                                           "effects_volume\t1.0", "music_volume\t1.0"}));
    EXPECT_EQ(recorded.calls,
              (std::vector<std::string>{"analytics_dispatch_interval\t1", "analytics_screen\tVantrell"}));

    // The menu's set-up (music, then analytics) comes before the line that reports the loaded score.
    auto lineOf = [&](const std::string& part) {
        // Gives the index of the first record containing the text, or the trace's size if there is
        // none.
        return std::find_if(trace.begin(), trace.end(),
                            [&](const std::string& l) { return l.find(part) != std::string::npos; }) -
               trace.begin();
    };
    EXPECT_LT(lineOf("\tmusic_play\t"), lineOf("\tservice\tanalytics_screen\tVantrell"));
    EXPECT_LT(lineOf("\tservice\tanalytics_screen\tVantrell"), lineOf("\tlog\tIs_High_Score==="));
    // The score line must lie inside the trace, and the two before it have smaller indexes, so
    // this last comparison shows that all three were found.
    EXPECT_LT(lineOf("\tlog\tIs_High_Score==="), std::ptrdiff_t(trace.size()));
}

TEST_F(LaunchTest, HandsTheStoreLinkToTheServices) {
    // Cleared first, so that storePageLink gives the game's default page whatever the environment
    // of the test run holds.
    testing_support::unsetEnv("VANTRELL_STORE_LINK");
    const std::string gamePage = app::storePageLink();
    EXPECT_TRUE(gamePage.starts_with("https://")) << gamePage;
    EXPECT_NE(gamePage.find("com.vantrell.game"), std::string::npos) << gamePage;

    struct Case {
        const char* environment;  // null: unset
        std::string link;
    };
    // A variable that is set but empty counts as unset: both give the default page, and only a
    // filled one replaces it.
    for (const Case& c : {Case{nullptr, gamePage}, Case{"", gamePage},
                          Case{"https://example.org/vantrell", "https://example.org/vantrell"}}) {
        if (c.environment)
            testing_support::setEnv("VANTRELL_STORE_LINK", c.environment);
        else
            testing_support::unsetEnv("VANTRELL_STORE_LINK");
        // A stale value put in on purpose: if the launch did not set the link, this text would
        // show up in the comparison.
        services::setStorePageLink("left over");
        launch();
        EXPECT_EQ(services::storePageLink(), c.link) << (c.environment ? c.environment : "unset");
        // Named by its class to end only the engine's part; this fixture's own TearDown would
        // remove the test folder as well.
        GameFixture::TearDown();  // the next case launches a fresh engine
    }
    // The environment belongs to the whole process, so the last case's link would otherwise reach
    // later tests.
    testing_support::unsetEnv("VANTRELL_STORE_LINK");
}

TEST_F(LaunchTest, KeepsASurfaceTheEngineAlreadyHas) {
    start();
    // Set before the launch; had the application made its own surface, the platform's name would
    // read My Game as in the test above.
    eng->setSurface(platform->createSurface("Given", {}, design::kFrame));
    app = std::make_unique<AppDelegate>();
    ASSERT_TRUE(eng->launch(*app));
    EXPECT_EQ(platform->surfaceName, "Given");
    EXPECT_NE(layer<MainScreen>(), nullptr);
}

TEST_F(LaunchTest, BackgroundFreezesThePulsesAndForegroundGoesOnWithoutAJump) {
    launch();
    MainScreen& m = menu();
    frames(30);  // half-way up the first pulse
    const float title = m.Title_Img->scale();
    const float robbers = m.Robbers_Img->scale();
    const bool vsShown = m.Vs_Img->isVisible();
    // The pulse climbs from 1 to 1.05 in 60 frames, so 30 frames bring it to 1 + 0.05 / 2 = 1.025.
    EXPECT_NEAR(title, 1.025f, 1e-4);

    // Remembers the trace's length, so that the records checked at the end are only those written
    // from here on.
    const std::size_t mark = trace.size();
    lifecycle(InputEvent::Kind::Background);
    frames(100);
    EXPECT_FALSE(eng->isAnimating());
    EXPECT_EQ(m.Title_Img->scale(), title);
    EXPECT_EQ(m.Robbers_Img->scale(), robbers);
    EXPECT_EQ(m.Vs_Img->isVisible(), vsShown);

    lifecycle(InputEvent::Kind::Foreground);
    frames();
    EXPECT_TRUE(eng->isAnimating());
    // Compared exactly: the 100 frames in the background and the first one after it must add
    // nothing to the pulse.
    EXPECT_EQ(m.Title_Img->scale(), title) << "the first frame after coming back must not make up for lost time";
    frames(30);
    // Thirty more frames finish the climb begun before the break, 1.025 to 1.05, as though the
    // time away had not passed.
    EXPECT_NEAR(m.Title_Img->scale(), 1.05f, 1e-4);
    EXPECT_NEAR(m.Robbers_Img->scale(), 1.05f, 1e-4);

    EXPECT_EQ(records("engine", mark), (std::vector<std::string>{"stop_loop", "start_loop"}));
    EXPECT_TRUE(records("audio", mark).empty()) << "background and foreground make no audio call";
}

}  // namespace
