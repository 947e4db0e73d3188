#pragma once
// Something the application draws over the running scene without being part of it:
// the engine draws it after the scene, in the same view (so it sits on the scene's
// nodes on every screen and in every fit), and before a fade's veil. It sees each
// frame's input but claims none of it, and it owns no timer or action: a run with an
// overlay dispatches, schedules, draws at random and traces exactly as one without.

#include <span>

namespace engine {

class Engine;
class Renderer;
struct InputEvent;

class Overlay {
public:
    virtual ~Overlay() = default;
    /// Once a frame, after the scene's actions and timers ran (paused frames too, not
    /// frames in the background), with the frame's length and the input it dispatched.
    virtual void update(const Engine& engine, double dt, std::span<const InputEvent> input) = 0;
    /// Draws over the scene, in engine points, through the renderer's own calls.
    virtual void draw(Renderer& renderer) = 0;
    /// True when what it draws changed since it was last drawn.
    virtual bool changed() const = 0;
};

}  // namespace engine
