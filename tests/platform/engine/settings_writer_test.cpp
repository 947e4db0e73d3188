// The engine's settings, written off the frame loop: frames go on while the disk is
// stuck, a frame's changes are one write, only the newest content is written next, a
// clean exit writes what was left, and a failed write is said once, on the frame's
// own thread.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/files.h"
#include "tests/helpers/temp_folder.h"

namespace {

using testing_support::readFile;
using testing_support::TempFolder;

constexpr double kFrame = 1.0 / 60.0;

/// A disk whose writes wait at a gate the test opens. A write that comes on the frame's
/// thread is noted and never waits, so a frame loop that waits for the disk fails the
/// test instead of hanging it; so does a gate held longer than any real test takes.
class HeldDisk {
public:
    explicit HeldDisk(bool open = false) : open_(open) {}

    engine::SettingsDisk disk() {
        return [this](const std::string& file, const std::string& bytes, bool sync) {
            std::unique_lock lock(mutex_);
            ++entered_;
            changed_.notify_all();
            if (std::this_thread::get_id() == frameThread_)
                onFrameThread_ = true;
            else if (!changed_.wait_for(lock, std::chrono::seconds(30), [this] { return open_; }))
                heldTooLong_ = true;
            written_.push_back(bytes);
            lock.unlock();
            std::string error;
            if (!failure.empty()) return failure;
            engine::files::replaceAtomically(file, bytes, sync, error);
            return error;
        };
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    /// Waits until `count` writes have begun (false when they never do).
    bool waitForWrites(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return entered_ >= count; });
    }
    int entered() {
        const std::lock_guard lock(mutex_);
        return entered_;
    }
    std::vector<std::string> written() {
        const std::lock_guard lock(mutex_);
        return written_;
    }
    bool onFrameThread() {
        const std::lock_guard lock(mutex_);
        return onFrameThread_;
    }
    bool heldTooLong() {
        const std::lock_guard lock(mutex_);
        return heldTooLong_;
    }

    std::string failure;  // set before the first write: every write fails so

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const std::thread::id frameThread_ = std::this_thread::get_id();
    bool open_;
    int entered_ = 0;
    bool onFrameThread_ = false;
    bool heldTooLong_ = false;
    std::vector<std::string> written_;
};

struct EngineOnDisk {
    explicit EngineOnDisk(HeldDisk& disk) {
        config.settings = engine::SettingsFile::resolve(path);
        config.settingsDisk = disk.disk();
        eng = std::make_unique<engine::Engine>(platform, config);
    }
    void frame() { eng->frame(kFrame, {}, false); }
    int saved(const char* key) const { return nlohmann::json::parse(readFile(path)).at(key).get<int>(); }

    TempFolder folder{"settings-writer"};
    std::string path = folder / "settings.json";
    engine::NullPlatform platform;
    engine::EngineConfig config;
    std::unique_ptr<engine::Engine> eng;
};

TEST(SettingsOffTheFrameLoop, FramesGoOnWhileTheDiskIsStuckAndTheNewestValueLandsAtExit) {
    HeldDisk disk;
    EngineOnDisk game(disk);
    game.eng->settings().setInt("Is_Score", 1);
    game.frame();
    ASSERT_TRUE(disk.waitForWrites(1)) << "frame 1's change was never written";
    for (int frame = 2; frame <= 120; ++frame) {
        game.eng->settings().setInt("Is_Score", frame);
        game.frame();
    }
    EXPECT_EQ(game.eng->frameNumber(), 120);
    EXPECT_EQ(game.eng->settings().getInt("Is_Score"), 120);
    EXPECT_EQ(disk.entered(), 1) << "the writer is still held in frame 1's write";
    EXPECT_FALSE(disk.onFrameThread()) << "a write ran on the frame's thread";

    disk.open();
    game.eng.reset();  // a clean exit: the newest content is written, the writer joined
    EXPECT_FALSE(disk.heldTooLong());
    EXPECT_EQ(disk.entered(), 2) << "of the 119 frames' contents waiting, only the newest is written";
    EXPECT_EQ(game.saved("Is_Score"), 120);
}

TEST(SettingsOffTheFrameLoop, AFrameWritesOnceHoweverManyValuesChangeInIt) {
    HeldDisk disk(/*open=*/true);
    EngineOnDisk game(disk);
    engine::Settings& store = game.eng->settings();
    struct Frame {
        const char* what;
        std::vector<std::pair<const char*, int>> sets;
        int writes;  // what the frame adds
    };
    const Frame frames[] = {
        {"three values", {{"Is_Score", 5}, {"Is_High_Score", 5}, {"Is_Score", 6}}, 1},
        {"nothing", {}, 0},
        {"the same values again", {{"Is_Score", 6}, {"Is_High_Score", 5}}, 0},
        {"one value", {{"Is_High_Score", 9}}, 1},
    };
    int writes = 0;
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.what);
        for (const auto& [key, value] : frame.sets) store.setInt(key, value);
        game.frame();
        store.flush();
        writes += frame.writes;
        EXPECT_EQ(disk.entered(), writes);
    }
    // Each write holds a whole frame's values, never one set half-way through a frame.
    std::vector<nlohmann::json> written;
    for (const auto& bytes : disk.written()) written.push_back(nlohmann::json::parse(bytes));
    EXPECT_EQ(written, (std::vector<nlohmann::json>{{{"Is_Score", 6}, {"Is_High_Score", 5}},
                                                    {{"Is_Score", 6}, {"Is_High_Score", 9}}}));
    EXPECT_EQ(game.saved("Is_High_Score"), 9);
    EXPECT_FALSE(disk.onFrameThread());
}

TEST(SettingsOffTheFrameLoop, AFailedWriteIsSaidOnceInTheTraceAndLaterValuesStayInMemory) {
    HeldDisk disk(/*open=*/true);
    disk.failure = "the disk is full";
    EngineOnDisk game(disk);
    std::vector<std::string> trace;
    game.eng->trace().captureTo(&trace);
    engine::Settings& store = game.eng->settings();
    for (int frame = 1; frame <= 3; ++frame) {
        store.setInt("Is_High_Score", frame * 10);
        game.frame();
        store.flush();
    }
    EXPECT_FALSE(store.writable());
    EXPECT_EQ(store.getInt("Is_High_Score"), 30);
    EXPECT_EQ(disk.entered(), 1) << "a store that failed tries no more";
    std::vector<std::string> said;
    for (const auto& line : trace)
        if (line.find("saving failed") != std::string::npos) said.push_back(line);
    ASSERT_EQ(said.size(), 1u) << "said once, in the trace";
    EXPECT_NE(said[0].find("settings: saving failed: the disk is full; values are kept in memory"), std::string::npos)
        << said[0];
}

}  // namespace
