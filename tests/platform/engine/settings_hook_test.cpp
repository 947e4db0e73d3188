// The hook after a settings write: the browser build copies its file system out to the
// browser's storage there, so it must see every write that reached the file, with the
// new content already in place, and nothing that did not write.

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
    HookCalls() {
        Settings::setAfterWrite([this](const std::string& path) { calls.push_back({path, readFile(path)}); });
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
    Settings::setAfterWrite([&](const std::string& path) { calls.push_back(path); });
    Settings::setAfterWrite({});
    Settings store(folder / "settings.json");
    store.setInt("Is_Score", 10);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(fs::exists(folder / "settings.json"));
}

}  // namespace
