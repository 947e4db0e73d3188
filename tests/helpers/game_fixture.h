#pragma once
// A whole game on the engine's null platform: the real AppDelegate, scenes and
// engine, no window and no sound. Image sizes come from the real PNG files in
// assets/ (read from their headers), so touch boxes are the game's own. Frames
// are exactly 1/60 s. Trace records are kept in `trace`.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "platform/engine/engine.h"
#include "platform/services/services.h"
#include "scenes/design.h"
#include "scenes/game_globals.h"
#include "tests/helpers/trace_records.h"

namespace testing_support {

inline constexpr double kFrame = 1.0 / 60.0;

/// Declares every PNG of a folder to a null renderer with its real size.
inline void declareImageSizes(engine::NullRenderer& renderer, const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".png") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        unsigned char header[24] = {};
        if (!in.read(reinterpret_cast<char*>(header), sizeof header)) continue;
        auto be32 = [&](int at) {
            return int(header[at]) << 24 | int(header[at + 1]) << 16 | int(header[at + 2]) << 8 | int(header[at + 3]);
        };
        renderer.setImageSize(entry.path().filename().string(), be32(16), be32(20));
    }
}

class GameFixture : public ::testing::Test {
protected:
    /// Builds the engine for a visible size and a settings file (empty: in memory).
    void start(engine::Size visible = {1024, 768}, const std::string& settingsPath = "", std::uint32_t seed = 1) {
        // The old engine goes first: its nodes let go of its renderer, which the old platform owns.
        eng.reset();
        platform = std::make_unique<engine::NullPlatform>(visible);
        declareImageSizes(platform->renderer(), VANTRELL_TEST_ASSETS);
        engine::EngineConfig config;
        config.designFrame = design::kFrame;
        config.settings = engine::SettingsFile::resolve(settingsPath);
        config.seed = seed;
        eng = std::make_unique<engine::Engine>(*platform, config);
        eng->trace().captureTo(&trace);
        recorded.serve(eng.get());
        services::install(&recorded);
        Is_Score = 0;
        Is_High_Score = 0;
        MUSIC = 1;
    }
    /// start() and then the launch (frame 0).
    void launch(engine::Size visible = {1024, 768}, const std::string& settingsPath = "") {
        start(visible, settingsPath);
        app = std::make_unique<AppDelegate>();
        ASSERT_TRUE(eng->launch(*app));
    }
    void TearDown() override {
        eng.reset();
        recorded.serve(nullptr);
        services::install(nullptr);
    }

    /// Runs n frames; input queued with touch()/lifecycle() goes into the first.
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            eng->frame(kFrame, queued, false);
            queued.clear();
        }
    }
    void touch(engine::InputEvent::Kind kind, float x, float y, int id = 0) {
        queued.push_back({kind, id, {x, y}});
    }
    /// A tap: began now, ended in the same frame.
    void tap(float x, float y, int id = 0) {
        touch(engine::InputEvent::Kind::Began, x, y, id);
        touch(engine::InputEvent::Kind::Ended, x, y, id);
    }
    void lifecycle(engine::InputEvent::Kind kind) { queued.push_back({kind, 0, {0, 0}}); }

    /// The running scene's layer as a game class, or null.
    template <class T>
    T* layer() const {
        auto* scene = eng->runningScene();
        if (!scene || scene->children().empty()) return nullptr;
        return dynamic_cast<T*>(scene->children().front().get());
    }
    /// The fields of the trace records of one kind ("log", "audio", ...) from trace line `from` on.
    std::vector<std::string> records(const std::string& kind, std::size_t from = 0) const {
        return fieldsOf(trace, kind, from);
    }
    /// "kind\tfields" of every record written from trace line `from` on.
    std::vector<std::string> since(std::size_t from) const { return recordTexts(trace, from); }
    /// The frame of the first record of a kind with these fields from trace line `from` on, or -1.
    long frameOf(const std::string& kind, const std::string& fields, std::size_t from = 0) const {
        return testing_support::frameOf(trace, kind, fields, from);
    }

    std::unique_ptr<engine::NullPlatform> platform;
    std::unique_ptr<engine::Engine> eng;
    std::unique_ptr<AppDelegate> app;
    services::RecordingServices recorded;
    std::vector<std::string> trace;
    std::vector<engine::InputEvent> queued;
};

}  // namespace testing_support
