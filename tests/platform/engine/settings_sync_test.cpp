// Headless runs write their settings without waiting for the disk; what they write
// is still complete, and the file is still replaced in one step.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/settings.h"
#include "tests/helpers/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(SettingsWithoutSync, EveryWriteReadsBackAndLeavesNoTemporaryFile) {
    const testing_support::TempFolder temp("nosync");
    const fs::path folder = temp.path() / "store";
    const std::string path = (folder / "settings.json").string();  // the folder is made on the first write
    {
        engine::Settings store(path, /*syncToDisk=*/false);
        for (int score = 5; score <= 50; score += 5) store.setInt("Is_Score", score);
        store.setBool("isRunMoreThanOnce", true);
        EXPECT_TRUE(store.writable());
    }
    engine::Settings reread(path);
    EXPECT_EQ(reread.getInt("Is_Score"), 50);
    EXPECT_TRUE(reread.getBool("isRunMoreThanOnce"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"settings.json"}) << "no temporary is left beside the store";
}

}  // namespace
