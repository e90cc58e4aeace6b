/*
 * Converts the text of a remote value to a number or bool on request, throwing
 * std::invalid_argument when the whole text does not fit the type.
 */
#include "platform/services/RemoteConfigService.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>

static std::invalid_argument NotA(const char* kind, const std::string& text) {
    return std::invalid_argument("remote value \"" + text + "\" is not " + kind);
}

int64_t RemoteConfigValue::LongValue() const {
    const char* begin = text_.data();
    const char* end = begin + text_.size();
    // std::from_chars does not accept a leading plus, so it is skipped first.
    if (begin != end && *begin == '+')
        ++begin;
    int64_t v = 0;
    auto [p, ec] = std::from_chars(begin, end, v);
    // Rejects overflow, empty text and leftovers: "12.5" stops at the dot, so p is not at the end.
    if (ec != std::errc() || p != end || begin == end)
        throw NotA("an integer", text_);
    return v;
}

double RemoteConfigValue::DoubleValue() const {
    const char* begin = text_.data();
    const char* end = begin + text_.size();
    if (begin != end && *begin == '+')
        ++begin;
    double v = 0;
    auto [p, ec] = std::from_chars(begin, end, v, std::chars_format::general);
    // An exponent is accepted, so "1e3" gives 1000, but from_chars also parses "inf" and "nan",
    // which isfinite turns away.
    if (ec != std::errc() || p != end || begin == end || !std::isfinite(v))
        throw NotA("a number", text_);
    return v;
}

// Case is ignored, so "TRUE" works; "1", "yes" and text with spaces throw.
bool RemoteConfigValue::BooleanValue() const {
    std::string lower;
    for (char c : text_) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "true")
        return true;
    if (lower == "false")
        return false;
    throw NotA("a bool", text_);
}
