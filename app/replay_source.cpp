/*
 * Both constructors and advance() keep next_ on the first event not yet handed over, so collect()
 * and pending() work the same for a vector and a reader.
 */
#include "app/replay_source.h"

#include <utility>

namespace app {

ReplaySource::ReplaySource(std::vector<engine::ReplayEvent> events) : events_(std::move(events)) {
    next_ = events_.empty() ? nullptr : &events_.front();
}

ReplaySource::ReplaySource(std::shared_ptr<engine::ReplayReader> reader) : reader_(std::move(reader)) {
    next_ = reader_->peek();
}

void ReplaySource::advance() {
    if (reader_) {
        reader_->pop();
        next_ = reader_->peek();
    } else {
        ++index_;
        // Past the last event next_ turns null, which stops collect()'s loop and makes pending()
        // false.
        next_ = index_ < events_.size() ? &events_[index_] : nullptr;
    }
}

void ReplaySource::collect(long frame, engine::Engine& /*engine*/, std::vector<engine::InputEvent>& out) {
    while (next_ && next_->frame <= frame) {
        out.push_back(next_->event);
        advance();
    }
}

bool ReplaySource::pending(long /*frame*/) const { return next_ != nullptr; }

}  // namespace app
