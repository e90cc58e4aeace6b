#include "game/battlefield/NumberText.h"

#include <charconv>
#include <cmath>

namespace NumberText {

std::string Float(float value) {
    // The shortest text form would show 1000000 as 1e+06, so whole values go through an integer.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15f)
        return std::to_string(static_cast<long long>(value));
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A count passes through the same numbers the settled label shows, so it reads them the same
// way: a whole number past the long range (2^63) is written as the float it is, never cast.
std::string Truncated(float value) {
    return Float(std::trunc(value));
}

float CountTowards(float shown, float target, float step) {
    if (std::fabs(target - shown) <= step)
        return target;
    return shown + (target > shown ? step : -step);
}

}  // namespace NumberText
