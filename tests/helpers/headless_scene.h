#pragma once
// The SDL backend's headless screen, 64x48 points, on the scene fixtures of
// frame_probe.h, for tests that read what was drawn back from a saved frame.

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/sdl/sdl_platform.h"
#include "tests/helpers/frame_probe.h"
#include "tests/helpers/temp_folder.h"

namespace sdl_test {

class HeadlessScene : public ::testing::Test {
protected:
    void SetUp() override {
        writeSceneFixtures(folder);
        engine::sdl::PlatformOptions options;
        options.assetDir = folder.path().string();
        options.size = {64, 48};
        options.sizeGiven = true;
        platform = engine::sdl::makeHeadlessPlatform(options);
        surface = platform->createSurface("test", {}, kDesignFrame);
        ASSERT_NE(surface, nullptr);
    }
    engine::Renderer& renderer() { return surface->renderer(); }

    testing_support::TempFolder folder{"sdl-scene"};
    std::unique_ptr<engine::Platform> platform;
    std::unique_ptr<engine::Surface> surface;
};

}  // namespace sdl_test
