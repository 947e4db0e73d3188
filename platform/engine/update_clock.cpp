#include "platform/engine/update_clock.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
/// Real time and update lengths are compared with this much slack, so 144 displayed
/// frames of 1/144 s make exactly 60 updates of 1/60 s.
constexpr double kTolerance = 1e-9;
}  // namespace

UpdateClock::UpdateClock(double updateSeconds) : update_(1.0 / 60.0) { setUpdateSeconds(updateSeconds); }

void UpdateClock::setUpdateSeconds(double updateSeconds) {
    if (std::isfinite(updateSeconds) && updateSeconds > 0.0) update_ = updateSeconds;
}

int UpdateClock::advance(double realSeconds) {
    if (realSeconds > 0.0) banked_ += std::min(realSeconds, kMaxFrameSeconds);
    const int updates = int(std::floor((banked_ + kTolerance) / update_));
    banked_ = std::max(0.0, banked_ - updates * update_);
    return updates;
}

double UpdateClock::secondsUntilUpdates(long updates) const {
    return std::max(0.0, double(updates) * update_ - banked_);
}

}  // namespace engine
