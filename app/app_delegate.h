#pragma once
// The application object: sets up the drawing surface and 60 frames a second,
// hands the store link to the services, runs the main menu first (or, for the
// replay of one game, the play area), loads the saved best score, and stops or
// starts the frame loop when the app leaves or returns to the foreground.

#include "platform/engine/application.h"

class AppDelegate : public engine::Application {
public:
    /// `startInGame`: the first scene is the play area, not the main menu.
    explicit AppDelegate(bool startInGame = false);
    ~AppDelegate() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    engine::SurfaceAttributes surfaceAttributes() const override;

private:
    bool startInGame_ = false;
};
