// `cmake --install` into a fresh prefix, then the installed program run from
// somewhere else with no --assets: it must find and draw its own installed assets.

#include <SDL.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/engine/sdl/sdl_png.h"
#include "tests/helpers/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempFolder;

// Runs the command through the system's shell and returns its exit code. std::system hands back a
// wait status, not the code itself, so it has to be unpacked. A shell that was ended by a signal
// or could not be started gives -1, which no real exit code (0 to 255) can equal.
int shell(const std::string& command) {
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

/// Pixels of a PNG that are the missing-image placeholder's magenta; -1 when it cannot be read.
long magentaPixels(const std::string& png) {
    std::string why;
    SDL_Surface* rgb = engine::sdl::readPng(readFile(png), SDL_PIXELFORMAT_RGB24, why);
    if (!rgb) return -1;
    long count = 0;
    for (int y = 0; y < rgb->h; ++y) {
        // Rows are stepped by pitch, in bytes, because SDL may pad the end of a row: a row can be
        // longer than 3 * w. Within a row each pixel is three bytes, red, green, blue.
        const auto* row = static_cast<const unsigned char*>(rgb->pixels) + y * rgb->pitch;
        for (int x = 0; x < rgb->w; ++x)
            if (row[3 * x] == 255 && row[3 * x + 1] == 0 && row[3 * x + 2] == 255) ++count;
    }
    SDL_FreeSurface(rgb);
    return count;
}

// One install serves the whole suite, so a test that changes something under the prefix must put
// it back before it returns.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = new TempFolder("install-prefix");
        const std::string command = "'" VANTRELL_CMAKE "' --install '" VANTRELL_BUILD_DIR "' --prefix '" +
                                    prefix_->path().string() + "' > '" + (*prefix_ / "install.log") + "' 2>&1";
        // The status is only kept here; SetUp asserts it before each test, so a failed install
        // fails them all and shows the log. It starts at -1, so an install that never ran does not
        // count as a success.
        installStatus_ = shell(command);
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(installStatus_, 0) << readFile(*prefix_ / "install.log"); }

    static fs::path prefix() { return prefix_->path(); }
    /// Runs the installed program headless for 60 frames from `dir`, which gets t.txt and s.png.
    static int runInstalled(const TempFolder& dir) {
        // After the cd the relative output names land in `dir`, while the program is named by its
        // path under the prefix. The && makes a failed cd come back as a non-zero status.
        return shell("cd '" + dir.path().string() + "' && '" + (prefix() / "bin" / "vantrell").string() +
                     "' --headless --seed 3 --frames 60 --trace t.txt --screenshot 60:s.png --settings s.json"
                     " 2> stderr.txt");
    }

private:
    static inline TempFolder* prefix_ = nullptr;
    static inline int installStatus_ = -1;
};

TEST_F(Installed, LaysOutProgramAssetsLauncherEntryAndIcon) {
    struct stat program{};
    ASSERT_EQ(::stat((prefix() / "bin" / "vantrell").c_str(), &program), 0);
    EXPECT_TRUE(program.st_mode & S_IXUSR) << "bin/vantrell is not executable";
    for (const char* asset : {"Main_Bg.png", "Play.png", "COASBL_.TTF", "Music_Background.mp3", "other button.mp3"})
        EXPECT_TRUE(fs::is_regular_file(prefix() / "share" / "vantrell" / "assets" / asset)) << asset;
    EXPECT_FALSE(fs::exists(prefix() / "share" / "vantrell" / "assets" / "src")) << "the asset sources stay behind";

    const std::string entry = readFile((prefix() / "share" / "applications" / "vantrell.desktop").string());
    // The newlines around a key tie the match to a whole line: "\nExec=vantrell\n" is not met by
    // "TryExec=vantrell" or by "Exec=vantrell --headless". The group header has none in front, as
    // it may open the file.
    for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nExec=vantrell\n", "\nIcon=vantrell\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << "vantrell.desktop lacks " << line;

    std::string why;
    SDL_Surface* icon =
        engine::sdl::readPng(readFile((prefix() / "share" / "icons" / "hicolor" / "256x256" / "apps" / "vantrell.png").string()), 0, why);
    ASSERT_NE(icon, nullptr) << why;
    EXPECT_EQ(icon->w, 256);
    EXPECT_EQ(icon->h, 256);
    SDL_FreeSurface(icon);
}

TEST_F(Installed, RunsFromAnotherFolderWithItsOwnAssets) {
    TempFolder dir("install-run");
    ASSERT_EQ(runInstalled(dir), 0) << readFile(dir / "stderr.txt");
    const std::string trace = readFile(dir / "t.txt");
    // This comes first and stops the test: an empty trace would pass the search for "missing"
    // below.
    ASSERT_NE(trace.find("\tscene\tMainScreen"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("missing"), std::string::npos) << trace;
    EXPECT_EQ(magentaPixels(dir / "s.png"), 0) << "the menu shows missing-image placeholders";
}

TEST_F(Installed, ReadsTheInstalledAssetsNotTheSourceTree) {
    // The source tree is on this machine too; an image taken out of the installed
    // copy shows which folder the program reads.
    const fs::path background = prefix() / "share" / "vantrell" / "assets" / "Main_Bg.png";
    // The image stays under the prefix but outside the assets folder, so the program cannot come
    // upon it there.
    const fs::path aside = prefix() / "Main_Bg.png.aside";
    fs::rename(background, aside);
    TempFolder dir("install-missing");
    const int status = runInstalled(dir);
    // Put back before the first assertion, since a failing ASSERT leaves the test at once and the
    // other tests use the same install.
    fs::rename(aside, background);
    ASSERT_EQ(status, 0) << readFile(dir / "stderr.txt");
    EXPECT_NE(readFile(dir / "t.txt").find("\tlog\tmissing image: Main_Bg.png\n"), std::string::npos);
    // An unreadable screenshot counts as -1 and fails here too.
    EXPECT_GT(magentaPixels(dir / "s.png"), 0) << "the placeholder is drawn in its place";
}

}  // namespace
