#pragma once
// Requests a minute per key (a hashed client address, a hashed player key), as a token
// bucket: a burst of the whole minute's allowance, refilled evenly. Kept in memory, per
// instance; behind several instances each counts its own share.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace board {

class RateLimiter {
public:
    explicit RateLimiter(int perMinute) : perMinute_(perMinute) {}

    /// 0 when the request may go ahead (and is counted), else the seconds to wait.
    int take(const std::string& key);

private:
    struct Bucket {
        double tokens = 0;
        std::chrono::steady_clock::time_point at;
    };
    int perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace board
