// One game per settings file: the lock beside it is exclusive, follows links to the
// real file, leaves separate files alone, and never outlives a killed holder.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/engine/settings.h"
#include "tests/helpers/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using engine::SettingsLock;
using State = engine::SettingsLock::State;
using testing_support::namesIn;
using testing_support::TempFolder;
using testing_support::writeFile;

// Taking the lock must depend on the file a path leads to, not on its spelling. `first` lives to
// the end of the test, and each later SettingsLock is a temporary in the same process, so the
// refusal holds between two objects as well as between two processes.
TEST(SettingsLock, OneHolderPerFileWhateverPathNamesIt) {
    TempFolder folder;
    fs::create_directory(folder / "real");
    writeFile(folder / "real/settings.json", "{}");
    // A relative link target is looked up from the link's own folder, so this leads to
    // real/settings.json whatever the working directory is.
    fs::create_symlink("real/settings.json", folder / "link.json");
    fs::create_directory_symlink("real", folder / "linked-folder");

    SettingsLock first(folder / "real/settings.json");
    ASSERT_EQ(first.state(), State::Held);
    EXPECT_EQ(first.lockPath(), folder / "real/settings.json.lock");
    for (const std::string other : {"real/settings.json", "link.json", "linked-folder/settings.json",
                                    "real/../real/settings.json"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(SettingsLock(folder / other).state(), State::HeldElsewhere);
    }
    // No real/other.json was ever created: a lock can be held for a settings file that does not
    // exist yet.
    EXPECT_EQ(SettingsLock(folder / "real/other.json").state(), State::Held) << "another file is another lock";
}

// SettingsFile::resolve follows the links one time, and both the lock and the store accept its
// result. Handing the same `where` to both keeps them on one file even if a link changes in
// between.
TEST(SettingsLock, TheLockAndTheStoreWorkOnTheFileResolvedOnce) {
    TempFolder folder;
    fs::create_directory(folder / "real");
    fs::create_directory(folder / "other");
    writeFile(folder / "real/settings.json", R"({"Is_High_Score": 7})");
    writeFile(folder / "other/settings.json", R"({"Is_High_Score": 1})");
    fs::create_symlink("real/settings.json", folder / "settings.json");
    const engine::SettingsFile where = engine::SettingsFile::resolve(folder / "settings.json");
    EXPECT_EQ(where.file, folder / "real/settings.json");

    // The link moves after the program resolved it: the lock and the store keep to the first file.
    fs::remove(folder / "settings.json");
    // Resolving the path again from here on would reach the file that holds 1, so reading 7 below
    // shows that the store did not look at the link again.
    fs::create_symlink("other/settings.json", folder / "settings.json");
    SettingsLock lock(where);
    EXPECT_EQ(lock.lockPath(), folder / "real/settings.json.lock");
    engine::Settings store(where);
    EXPECT_EQ(store.getInt("Is_High_Score"), 7);
    store.setInt("Is_High_Score", 8);
    EXPECT_EQ(engine::Settings(folder / "real/settings.json").getInt("Is_High_Score"), 8);
    EXPECT_EQ(testing_support::readFile(folder / "other/settings.json"), R"({"Is_High_Score": 1})");
}

TEST(SettingsLock, IsFreeAgainOnceItsHolderIsGone) {
    TempFolder folder;
    const std::string path = folder / "settings.json";
    { SettingsLock held(path); ASSERT_EQ(held.state(), State::Held); }
    EXPECT_EQ(SettingsLock(path).state(), State::Held);
}

// The child dies by SIGKILL, so the destructor of its lock never runs and the release cannot
// depend on it. Twenty rounds on one path also show that what a dead holder leaves behind does not
// stop the next one.
TEST(SettingsLock, NeverOutlivesAKilledProcess) {
    TempFolder folder;
    const std::string path = folder / "settings.json";
    for (int round = 0; round < 20; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t holder = ::fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            SettingsLock lock(path);
            // The byte carries the result: 1 for a held lock, 0 for anything else. The parent's
            // read waits for it, so the HeldElsewhere check cannot run before the child has tried.
            const char byte = lock.state() == State::Held ? 1 : 0;
            if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
            for (;;) ::pause();
        }
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        ASSERT_EQ(byte, 1) << "the child could not take the lock in round " << round;
        EXPECT_EQ(SettingsLock(path).state(), State::HeldElsewhere) << "while the holder lives";
        ASSERT_EQ(::kill(holder, SIGKILL), 0);
        int status = 0;
        // kill only sends the signal. Waiting for the child makes sure it has ended before the
        // lock is expected to be free.
        ASSERT_EQ(::waitpid(holder, &status, 0), holder);
        EXPECT_EQ(SettingsLock(path).state(), State::Held) << "a stale lock after the kill of round " << round;
    }
}

// Only names that start with the store's own file name followed by .tmp- are cleared:
// settings.json.tmp-Ab12Cd34 goes, notes.tmp-1 stays.
TEST(SettingsLock, TheHolderClearsTemporariesLeftByAKilledCopy) {
    TempFolder folder;
    const std::string path = folder / "settings.json";
    writeFile(path, "{}");
    writeFile(path + ".tmp-Ab12Cd34", "{\"half");
    writeFile(folder / "notes.tmp-1", "not ours");
    SettingsLock lock(path);
    ASSERT_EQ(lock.state(), State::Held);
    EXPECT_EQ(namesIn(folder.path()),
              (std::vector<std::string>{"notes.tmp-1", "settings.json", "settings.json.lock"}));
}

// A FIFO and an empty path both give NotNeeded, a state apart from Held and HeldElsewhere, and the
// folder listing shows that no .lock file was made.
TEST(SettingsLock, NoLockFileBesideSomethingThatIsNeverWritten) {
    TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
    EXPECT_EQ(SettingsLock(folder / "fifo").state(), State::NotNeeded);
    EXPECT_EQ(SettingsLock("").state(), State::NotNeeded);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"fifo"});
}

}  // namespace
