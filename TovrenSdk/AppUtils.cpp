#include "TovrenSdk/AppUtils.h"

#include <chrono>

#include "platform/services/WallClock.h"

namespace Tovren {

int64_t AppUtils::CurrentTimeMiliseconds() {
    // Cut toward zero, never rounded: a time read late in a millisecond must not count the next.
    std::chrono::duration<double, std::milli> sinceEpoch = WallClock::UtcNow().time_since_epoch();
    return static_cast<int64_t>(sinceEpoch.count());
}

int64_t AppUtils::CurrentTimeSeconds() {
    return CurrentTimeMiliseconds() / 1000;
}

}  // namespace Tovren
