// The game's own file calls on every system: bytes kept exactly (no line-end
// translation), a replacement over an existing file, files told apart by identity, and
// folders named in letters outside ASCII.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/engine/files.h"
#include "platform/engine/settings.h"
#include "tests/helpers/temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace files = engine::files;
using namespace std::string_literals;
using testing_support::TempFolder;

// A PNG's signature and a trace's line ends: what a text-mode open would change.
const std::string kBinaryBytes = std::string("\x89PNG\r\n\x1a\n", 8) + "line\nline\r\n\0end"s;

/// The folder names a player's unzipped game or user profile may have.
class UnicodeFolder : public ::testing::TestWithParam<const char*> {
protected:
    // Joins the name on as a path and turns the result back into text, so the letters go through
    // the same conversions as the game's own file names. The folder is not made here.
    std::string folderIn(const TempFolder& temp) const { return files::textOf(temp.path() / files::pathOf(GetParam())); }
};

// Follows one file through its life: made, replaced, read back, and twice set aside under a new
// name.
TEST_P(UnicodeFolder, FilesAreMadeReplacedReadAndSetAsideByTheirUtf8Names) {
    TempFolder temp;
    const std::string file = folderIn(temp) + "/beste Punktzahl " + GetParam() + ".json";
    std::string error;
    ASSERT_TRUE(files::replaceAtomically(file, "first", true, error)) << error;  // the folder is made too
    ASSERT_TRUE(files::replaceAtomically(file, kBinaryBytes, true, error)) << "a second save replaces the first: "
                                                                            << error;
    const files::ReadResult read = files::readRegularFile(file, 1024);
    ASSERT_EQ(read.status, files::ReadStatus::Ok);
    EXPECT_EQ(read.bytes, kBinaryBytes);

    int asideError = 0;
    // Setting aside moves the file, so its old name is free for the next save. With ".corrupt"
    // already taken, the second call goes on to ".corrupt.2".
    EXPECT_EQ(files::setAside(file, ".corrupt", asideError), file + ".corrupt");
    ASSERT_TRUE(files::replaceAtomically(file, "again", false, error)) << error;
    EXPECT_EQ(files::setAside(file, ".corrupt", asideError), file + ".corrupt.2") << "the first one is never replaced";
    EXPECT_EQ(files::readRegularFile(file + ".corrupt", 1024).bytes, kBinaryBytes);
    EXPECT_EQ(files::readRegularFile(file, 1024).status, files::ReadStatus::Missing);
}

TEST_P(UnicodeFolder, OutputsAndTheSettingsStoreWorkThere) {
    TempFolder temp;
    const std::string folder = folderIn(temp);
    fs::create_directories(files::pathOf(folder));

    std::string error;
    ASSERT_TRUE(files::writeWholeFile(folder + "/dump.txt", kBinaryBytes, error)) << error;
    EXPECT_EQ(files::readRegularFile(folder + "/dump.txt", 1024).bytes, kBinaryBytes);
    std::string start;
    ASSERT_TRUE(files::readStart(folder + "/dump.txt", 8, start));
    EXPECT_EQ(start, kBinaryBytes.substr(0, 8));

    const std::string settings = folder + "/settings.json";
    {
        engine::SettingsLock lock(settings);
        EXPECT_EQ(lock.state(), engine::SettingsLock::State::Held) << lock.problem();
        // A second lock on the same path is refused while the first is alive, even within one
        // process.
        EXPECT_EQ(engine::SettingsLock(settings).state(), engine::SettingsLock::State::HeldElsewhere);
        engine::Settings store(settings);
        store.setInt("best", 125);
    }
    // The first store is gone by now, so a new one has to find 125 in the file.
    EXPECT_EQ(engine::Settings(settings).getInt("best"), 125);
}

// Test names may hold only ASCII letters, digits and underscores, so the folder names cannot
// serve. A third folder would need a name of its own here, or it would be a second "Chinese".
INSTANTIATE_TEST_SUITE_P(Names, UnicodeFolder, ::testing::Values("Zoë", "警察局"),
                         [](const auto& name) { return name.index == 0 ? "Latin" : "Chinese"; });

TEST(FileIdentity, TwoNamesOfOneFileAreOneFileAndTwoFilesAreTwo) {
    TempFolder temp;
    const std::string one = temp / "one.txt", other = temp / "other.txt", second = temp / "second-name.txt";
    std::string error;
    ASSERT_TRUE(files::writeWholeFile(one, "1", error)) << error;
    ASSERT_TRUE(files::writeWholeFile(other, "2", error)) << error;
    // A hard link gives the same file a second name, with no copy made.
    fs::create_hard_link(one, second);

    // Two names mean one file only if volume and index both match, since an index is unique only
    // within its volume. For a missing file exists is false, so it has to be checked before the
    // numbers are compared.
    const files::Identity a = files::identityOf(one), b = files::identityOf(second), c = files::identityOf(other);
    ASSERT_TRUE(a.exists && b.exists && c.exists);
    EXPECT_TRUE(a.volume == b.volume && a.index == b.index);
    EXPECT_FALSE(a.volume == c.volume && a.index == c.index);
    EXPECT_FALSE(files::identityOf(temp / "missing.txt").exists);
}

}  // namespace
