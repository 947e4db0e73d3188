// The hooks around a settings file: after a write the browser build keeps the file in
// the browser's storage, so that hook must see every write that reached the file, with
// the new content already in place, and nothing that did not write; a copy it refuses
// is a failed save. Before a read the browser build says when its storage could not be
// read back: the store then keeps its values in memory and never writes over the file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/settings.h"
#include "tests/helpers/log_capture.h"
#include "tests/helpers/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using engine::Settings;
using testing_support::LogCapture;
using testing_support::readFile;
using testing_support::TempFolder;

/// Installs a hook that keeps each call's path and the file's content at that moment.
struct HookCalls {
    struct Call {
        std::string path, content;
    };
    std::vector<Call> calls;
    std::string refusal;  // what the hook answers: empty, the copy was kept
    HookCalls() {
        Settings::setAfterWrite([this](const std::string& path) {
            calls.push_back({path, readFile(path)});
            return refusal;
        });
    }
    ~HookCalls() { Settings::setAfterWrite({}); }
};

TEST(SettingsHook, SeesEveryWriteThatReachedTheFileWithItsNewContent) {
    TempFolder folder;
    const std::string path = folder / "settings.json";
    HookCalls hook;
    Settings store(path);
    store.setInt("Is_High_Score", 5);
    store.setBool("isRunMoreThanOnce", true);
    store.setInt("Is_High_Score", 5);  // unchanged: not written, not reported
    ASSERT_EQ(hook.calls.size(), 2u);
    EXPECT_EQ(hook.calls[0].path, path);
    EXPECT_NE(hook.calls[0].content.find("\"Is_High_Score\": 5"), std::string::npos) << hook.calls[0].content;
    EXPECT_NE(hook.calls[1].content.find("\"isRunMoreThanOnce\": true"), std::string::npos) << hook.calls[1].content;
}

TEST(SettingsHook, IsNotCalledWhenNothingReachedAFile) {
    TempFolder folder;
    fs::create_directory(folder / "settings.json");  // a folder where the file should be
    HookCalls hook;
    LogCapture log;
    Settings unwritable(folder / "settings.json");
    unwritable.setInt("Is_High_Score", 5);
    Settings inMemory("");
    inMemory.setInt("Is_High_Score", 5);
    EXPECT_TRUE(hook.calls.empty());
}

TEST(SettingsHook, AnEmptyHookRemovesIt) {
    TempFolder folder;
    std::vector<std::string> calls;
    Settings::setAfterWrite([&](const std::string& path) {
        calls.push_back(path);
        return std::string();
    });
    Settings::setAfterWrite({});
    Settings store(folder / "settings.json");
    store.setInt("Is_Score", 10);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(fs::exists(folder / "settings.json"));
}

TEST(SettingsHook, ACopyTheHookRefusesIsAFailedSaveSaidOnceAndNotTriedAgain) {
    TempFolder folder;
    HookCalls hook;
    hook.refusal = "the browser's storage refused them (quota)";
    LogCapture log;
    Settings store(folder / "settings.json");
    store.setInt("Is_High_Score", 5);
    store.setInt("Is_High_Score", 10);
    EXPECT_FALSE(store.writable());
    EXPECT_EQ(store.getInt("Is_High_Score"), 10) << "the values live on in memory";
    EXPECT_EQ(hook.calls.size(), 1u);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("saving failed: the browser's storage refused them (quota)"), std::string::npos)
        << log.lines[0];
}

/// Installs a read check that answers `why` for every file.
struct ReadCheck {
    explicit ReadCheck(std::string why) {
        Settings::setReadCheck([why](const std::string&) { return why; });
    }
    ~ReadCheck() { Settings::setReadCheck({}); }
};

TEST(SettingsReadCheck, AStoreItsCopyCannotBeReadOfPlaysInMemoryAndNeverWritesOverIt) {
    TempFolder folder;
    const std::string path = folder / "settings.json";
    const std::string stored = "{\"Is_High_Score\": 40}\n";
    testing_support::writeFile(path, stored);
    HookCalls hook;
    LogCapture log;
    {
        ReadCheck check("the saved settings cannot be read from the browser's storage (broken)");
        Settings store(path);
        EXPECT_FALSE(store.has("Is_High_Score")) << "nothing was read";
        store.setBool("isRunMoreThanOnce", true);
        store.setInt("Is_High_Score", 5);
        EXPECT_EQ(store.getInt("Is_High_Score"), 5);
        EXPECT_FALSE(store.writable());
    }
    EXPECT_EQ(readFile(path), stored);
    EXPECT_TRUE(hook.calls.empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("browser's storage (broken)"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("kept in memory"), std::string::npos) << log.lines[0];

    ReadCheck fine("");
    EXPECT_EQ(Settings(path).getInt("Is_High_Score"), 40) << "an empty answer reads the file";
}

}  // namespace
