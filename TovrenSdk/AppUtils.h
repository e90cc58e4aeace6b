#pragma once
// Wall-clock helpers of the SDK, read through the platform's WallClock so tests can pin the date.

#include <cstdint>

namespace Tovren {

class AppUtils {
public:
    // Milliseconds since 1970-01-01 00:00 UTC, truncated toward zero.
    static int64_t CurrentTimeMiliseconds();
    // CurrentTimeMiliseconds() / 1000, truncated toward zero.
    static int64_t CurrentTimeSeconds();
};

}  // namespace Tovren
