// The game's one seeded random source: the current world's generator (declared in World.h).

#include "platform/World.h"

namespace {
World& W() {
    return detail::CurrentWorld();
}
}  // namespace

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive)
        return minInclusive;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Mapped by hand rather than through the library's distributions, whose output differs
    // between standard libraries: the same seed must give the same level everywhere.
    __extension__ using u128 = unsigned __int128;
    u128 r = W().random()();
    // The offset can pass INT_MAX when the range is wider than 2^31 (a level may ask for any
    // int pair); the sum is formed in 64 bits and always lands back inside [min, max).
    const auto offset = static_cast<int64_t>((r * span) >> 64);
    return static_cast<int>(static_cast<int64_t>(minInclusive) + offset);
}

float Random::value() {
    uint64_t r = W().random()() >> 40;  // 24 bits
    return static_cast<float>(r) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float min, float max) {
    return min + (max - min) * value();
}

void Random::InitState(uint64_t seed) {
    W().random().seed(seed);
}
