/*
 * Narrows JSON numbers to 32-bit types by checking the range on the wide value before the cast,
 * and answers none for a value that does not fit or is not a number.
 */
#include "platform/JsonNumbers.h"

#include <cmath>
#include <limits>

namespace JsonNumbers {

std::optional<std::int32_t> WholeInt32(const nlohmann::json& value) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    // Tested before the signed case because is_number_integer is also true for unsigned values:
    // 18446744073709551615 read as int64 would become -1 and pass the range check.
    if (value.is_number_unsigned()) {
        auto v = value.get<std::uint64_t>();
        return v <= static_cast<std::uint64_t>(kMax) ? std::optional(static_cast<std::int32_t>(v))
                                                     : std::nullopt;
    }
    if (value.is_number_integer()) {
        auto v = value.get<std::int64_t>();
        return v >= kMin && v <= kMax ? std::optional(static_cast<std::int32_t>(v)) : std::nullopt;
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        // The comparisons are false for NaN, so it falls through with the fractions.
        if (d >= static_cast<double>(kMin) && d <= static_cast<double>(kMax) && std::trunc(d) == d)
            return static_cast<std::int32_t>(d);
    }
    return std::nullopt;
}

std::optional<float> Float32(const nlohmann::json& value) {
    if (!value.is_number())
        return std::nullopt;
    double d = value.get<double>();
    // Written as a negated <= so that NaN, for which the comparison is false, is refused too.
    if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())))
        return std::nullopt;
    return static_cast<float>(d);
}

}  // namespace JsonNumbers
