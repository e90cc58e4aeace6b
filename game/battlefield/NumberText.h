#pragma once
// How numbers read on screen: the hero's float in its default text form (15 shows as 15,
// 2.5 as 2.5, 1e20 as 1e+20) and a running count truncated toward zero, then shown the same way.

#include <string>

namespace NumberText {
std::string Float(float value);
std::string Truncated(float value);
// One frame of a running count: `shown` moved towards `target` by at most `step`, landing on it
// exactly once it is that close, so a count's `shown != target` loop ends.
float CountTowards(float shown, float target, float step);
}  // namespace NumberText
