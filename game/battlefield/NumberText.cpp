/*
 * Turns float numbers into label text and steps a running count without overshooting its target.
 */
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

std::string Truncated(float value) {
    // Casting infinity or NaN to an integer is undefined, so both go to Float.
    if (!std::isfinite(value))
        return Float(value);
    return std::to_string(static_cast<long long>(std::trunc(value)));
}

float CountTowards(float shown, float target, float step) {
    if (std::fabs(target - shown) <= step)
        return target;
    return shown + (target > shown ? step : -step);
}

}  // namespace NumberText
