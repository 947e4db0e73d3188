#include "app/replay_source.h"

#include <utility>

namespace app {

ReplaySource::ReplaySource(std::vector<engine::ReplayEvent> events) : events_(std::move(events)) {}

void ReplaySource::collect(long frame, engine::Engine& /*engine*/, std::vector<engine::InputEvent>& out) {
    while (next_ < events_.size() && events_[next_].frame <= frame) out.push_back(events_[next_++].event);
}

bool ReplaySource::pending(long /*frame*/) const { return next_ < events_.size(); }

}  // namespace app
