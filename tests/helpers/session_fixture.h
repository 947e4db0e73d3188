#pragma once
// The frame-loop driver's session on the null platform, running an application of
// the test's choosing, with its trace kept.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/runner.h"
#include "platform/engine/platform.h"

namespace testing_support {

template <class App>
class SessionFixture : public ::testing::Test {
protected:
    /// Makes the session for these options, its settings in `settingsPath` (empty: in
    /// memory, never the player's own), and launches the application in it.
    void start(const app::Options& options, const std::string& settingsPath = "") {
        auto platform = std::make_unique<engine::NullPlatform>();
        null = platform.get();
        std::string error;
        session = app::Session::create(options, engine::SettingsFile::resolve(settingsPath), std::move(platform), &error);
        ASSERT_TRUE(session) << error;
        session->engine().trace().captureTo(&trace);
        ASSERT_TRUE(session->launch(application));
    }
    /// Runs n frames of dt seconds.
    void steps(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) session->step(dt);
    }

    App application;
    std::vector<std::string> trace;  // before the session: its engine records until it is gone
    engine::NullPlatform* null = nullptr;
    std::unique_ptr<app::Session> session;
};

}  // namespace testing_support
