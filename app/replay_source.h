#pragma once
// Plays back the events of a replay: each event in the frame it names. A replay read
// from a file is read as it plays, so a long one costs no more memory than a short one.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/input_source.h"
#include "platform/engine/replay.h"

namespace app {

class ReplaySource final : public InputSource {
public:
    /// `events` in file order (frames never decrease).
    explicit ReplaySource(std::vector<engine::ReplayEvent> events);
    /// Events as `reader` reads them (it may have peeked at the first already).
    explicit ReplaySource(std::shared_ptr<engine::ReplayReader> reader);
    /// Hands over the events of `frame`, and any of earlier frames not yet given
    /// (frame 0 is the launch, so its events arrive in frame 1).
    void collect(long frame, engine::Engine& engine, std::vector<engine::InputEvent>& out) override;
    bool pending(long frame) const override;
    /// A bad line met while playing ("replay:LINE: ..."), else empty. Nothing more comes after one.
    std::string error() const { return reader_ ? reader_->error() : std::string(); }

private:
    void advance();

    std::vector<engine::ReplayEvent> events_;
    std::size_t index_ = 0;
    std::shared_ptr<engine::ReplayReader> reader_;
    const engine::ReplayEvent* next_ = nullptr;  // the next event to hand over, null at the end
};

}  // namespace app
