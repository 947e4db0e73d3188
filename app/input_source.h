#pragma once
// Something that feeds input to the frame loop besides the platform: a replay
// file, the built-in player, the monkey. The runner asks every source once per
// frame, before the frame runs, and dispatches what they add in order.

#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/touch.h"

namespace app {

class InputSource {
public:
    virtual ~InputSource() = default;
    /// Appends the events for `frame`. The engine shows the state after the previous frame.
    virtual void collect(long frame, engine::Engine& engine, std::vector<engine::InputEvent>& out) = 0;
    /// True while the source still has events to give (a replay that has not ended).
    virtual bool pending(long /*frame*/) const { return false; }
};

}  // namespace app
