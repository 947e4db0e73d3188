#pragma once
// The application object: the one object through which the engine starts the
// game and tells it about the app's life.

#include <cassert>

namespace engine {

class Engine;

/// Bits of the drawing surface's channels, depth and stencil.
struct SurfaceAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

class Application {
public:
    virtual ~Application() = default;
    /// Runs once the engine is ready; returns success.
    virtual bool applicationDidFinishLaunching() = 0;
    /// The app went to the background.
    virtual void applicationDidEnterBackground() = 0;
    /// The app came back to the foreground.
    virtual void applicationWillEnterForeground() = 0;
    /// Asked before the engine makes its drawing surface.
    virtual SurfaceAttributes surfaceAttributes() const { return {}; }

protected:
    /// The engine that launched the application (from just before
    /// applicationDidFinishLaunching on).
    Engine& engine() const {
        assert(engine_ && "The application has no engine before Engine::launch");
        return *engine_;
    }

private:
    friend class Engine;
    Engine* engine_ = nullptr;
};

}  // namespace engine
