#pragma once
// Plays back the events of a replay file: each event in the frame it names.

#include <cstddef>
#include <vector>

#include "app/input_source.h"
#include "platform/engine/replay.h"

namespace app {

class ReplaySource final : public InputSource {
public:
    /// `events` in file order (frames never decrease).
    explicit ReplaySource(std::vector<engine::ReplayEvent> events);
    /// Hands over the events of `frame`, and any of earlier frames not yet given
    /// (frame 0 is the launch, so its events arrive in frame 1).
    void collect(long frame, engine::Engine& engine, std::vector<engine::InputEvent>& out) override;
    bool pending(long frame) const override;

private:
    std::vector<engine::ReplayEvent> events_;
    std::size_t next_ = 0;
};

}  // namespace app
