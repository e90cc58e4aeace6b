#pragma once
// The values the executables take on their command lines, read by one rule: the whole text is
// the value (nothing before or after it), a whole number fits its type, and a real number is
// finite: "nan" or "inf" as a time limit would never end the run it limits.

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

namespace OptionValue {

template <class T>
std::optional<T> Number(std::string_view text) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    T value{};
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end)
        return std::nullopt;
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value))
            return std::nullopt;
    return value;
}

// "TOP,BOTTOM" in pixels, each 0 to 4096: what a notch and a home bar take from a screen.
inline std::optional<std::pair<int, int>> TopBottom(std::string_view text) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    auto t = Number<int>(text.substr(0, comma)), b = Number<int>(text.substr(comma + 1));
    if (!t || !b || *t < 0 || *b < 0 || *t > 4096 || *b > 4096)
        return std::nullopt;
    return std::pair{*t, *b};
}

// "WIDTHxHEIGHT" in pixels, each 1 to 8192.
inline std::optional<std::pair<int, int>> ScreenSize(std::string_view text) {
    const auto x = text.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    auto w = Number<int>(text.substr(0, x)), h = Number<int>(text.substr(x + 1));
    if (!w || !h || *w < 1 || *h < 1 || *w > 8192 || *h > 8192)
        return std::nullopt;
    return std::pair{*w, *h};
}

}  // namespace OptionValue
