#pragma once
// A seedable uniform 32-bit random source. The same seed gives the same
// sequence on every platform (std::mt19937's output is fixed by the standard).

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    explicit Random(std::uint32_t seed = 5489u) : generator_(seed) {}
    void seed(std::uint32_t seed) { generator_.seed(seed); }
    /// A uniform number in [0, 2^32).
    std::uint32_t next() { return static_cast<std::uint32_t>(generator_()); }

private:
    std::mt19937 generator_;
};

}  // namespace engine
