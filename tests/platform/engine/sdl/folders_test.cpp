// The user's folder for the game's files and the program's own folder, as SDL gives them.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/engine/sdl/sdl_folders.h"
#include "tests/helpers/scoped_env.h"
#include "tests/helpers/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using sdl_test::ScopedEnv;

// Asks for the user's folder and the program's folder and checks the returned path, the disk and
// the environment. The first two tests set XDG_DATA_HOME and HOME through ScopedEnv, call
// userFolder, and then check that the variables still hold what the test gave them. These
// variables belong to the whole process, so the guards live only for one call's checks or one
// test.
TEST(Folders, TheUsersFolderIsTheXdgDataFolderAndIsMade) {
    const testing_support::TempFolder temp("folders");
    const fs::path& root = temp.path();
    const std::string data = (root / "data").string();
    const std::string home = (root / "home").string();
    struct Case {
        std::optional<std::string> dataHome;
        const char* organisation;
        std::string expected;
    };
    const Case cases[] = {
        {data, "Vantrell", data + "/Vantrell/Game/"},
        {std::nullopt, "Vantrell", home + "/.local/share/Vantrell/Game/"},
        // Empty and relative values are ignored, as the XDG base directories say.
        {"", "Vantrell", home + "/.local/share/Vantrell/Game/"},
        {"relative/dir", "Vantrell", home + "/.local/share/Vantrell/Game/"},
        {data, "", data + "/Game/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome ? c.dataHome->c_str() : nullptr);
        ScopedEnv homeFolder("HOME", home.c_str());
        EXPECT_EQ(engine::sdl::userFolder(c.organisation, "Game"), c.expected);
        EXPECT_TRUE(fs::is_directory(c.expected));
        // What was hidden from SDL for the call is back as it was.
        const char* after = std::getenv("XDG_DATA_HOME");
        // getenv gives null for an unset variable, so the optional keeps unset apart from set but
        // empty.
        EXPECT_EQ(after ? std::optional<std::string>(after) : std::nullopt, c.dataHome);
    }
    EXPECT_FALSE(fs::exists("relative")) << "a relative XDG_DATA_HOME made a folder in the working folder";
}

TEST(Folders, AnEmptyOrRelativeHomeIsNoHomeAndTheAccountsIsUsed) {
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_TRUE(account && account->pw_dir && account->pw_dir[0] == '/');
    // The folder is made in the account's real home, so the process id keeps its name apart from
    // other runs.
    const std::string program = "folders-test-" + std::to_string(::getpid());
    // The empty last part adds the closing slash. The path is copied here because a later getpwuid
    // call may overwrite the account record.
    const fs::path expected = fs::path(account->pw_dir) / ".local/share" / program / "";
    ScopedEnv dataHome("XDG_DATA_HOME", nullptr);
    for (const char* home : {"", "relative-home"}) {
        SCOPED_TRACE(home);
        ScopedEnv homeFolder("HOME", home);
        EXPECT_EQ(engine::sdl::userFolder("", program), expected.string());
        EXPECT_STREQ(std::getenv("HOME"), home) << "HOME is back as it was";
    }
    // With an error code, a failed removal does not throw.
    std::error_code ec;
    fs::remove(expected, ec);
    EXPECT_FALSE(fs::exists("relative-home")) << "a relative HOME made a folder in the working folder";
}

TEST(Folders, TheProgramFolderHoldsThisProgram) {
    const std::string folder = engine::sdl::programFolder();
    // Stops here on an empty string, for which back() is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fs::exists(fs::path(folder) / "sdl_tests"));
}

}  // namespace
