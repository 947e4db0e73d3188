/*
 * Spends one token per allowed request and refills by elapsed time whenever a key is seen again,
 * so no timer is needed. One mutex covers the whole map.
 */
#include "server/rate_limiter.h"

#include <cmath>

namespace board {

int RateLimiter::take(const std::string& key) {
    // Zero or a negative allowance turns limiting off.
    if (perMinute_ <= 0) return 0;
    const auto now = std::chrono::steady_clock::now();
    const double perSecond = perMinute_ / 60.0;
    std::lock_guard lock(mutex_);
    // Full buckets say nothing a fresh one would not; forget them now and then.
    if (buckets_.size() > 100000) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            const double seconds = std::chrono::duration<double>(now - it->second.at).count();
            it = it->second.tokens + seconds * perSecond >= perMinute_ ? buckets_.erase(it) : std::next(it);
        }
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{double(perMinute_), now});
    Bucket& bucket = it->second;
    if (!fresh) {
        const double seconds = std::chrono::duration<double>(now - bucket.at).count();
        bucket.tokens = std::min(double(perMinute_), bucket.tokens + seconds * perSecond);
        bucket.at = now;
    }
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return 0;
    }
    // Rounded up to whole seconds: at 30 a minute, 0.5 a second, an empty bucket gives 2.
    return std::max(1, int(std::ceil((1 - bucket.tokens) / perSecond)));
}

}  // namespace board
