#include "TovrenSdk/TextValues.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "platform/JsonInput.h"

namespace Tovren::TextValues {

namespace {
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::invalid_argument Bad(std::string_view field, const std::string& text, const char* what) {
    return std::invalid_argument(std::string(field) + ": " + JsonInput::Quoted(text) + " is not " + what);
}
}  // namespace

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int32_t ToInt32(std::string_view field, const std::string& text) {
    std::string_view t = Trim(text);
    const char* begin = t.data();
    const char* end = begin + t.size();
    if (begin != end && *begin == '+')
        ++begin;
    int32_t value = 0;
    auto [p, ec] = std::from_chars(begin, end, value);
    if (begin == end || ec != std::errc() || p != end)
        throw Bad(field, text, "a 32-bit decimal integer");
    return value;
}

bool ToBool(std::string_view field, const std::string& text) {
    std::string_view t = Trim(text);
    if (EqualsIgnoreCase(t, "true"))
        return true;
    if (EqualsIgnoreCase(t, "false"))
        return false;
    throw Bad(field, text, "true or false");
}

float ToFloat(std::string_view field, const std::string& text) {
    std::string_view t = Trim(text);
    const char* begin = t.data();
    const char* end = begin + t.size();
    if (begin != end && *begin == '+')
        ++begin;
    float value = 0;
    auto [p, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (begin == end || ec != std::errc() || p != end || !std::isfinite(value))
        throw Bad(field, text, "a number");
    return value;
}

std::string FloatText(float value) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, p);
}

std::string DoubleText(double value) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, p);
}

nlohmann::json FloatJson(float value) {
    if (!std::isfinite(value))
        return nullptr;
    double shortest = 0;
    std::string text = FloatText(value);
    std::from_chars(text.data(), text.data() + text.size(), shortest);
    return shortest;
}

}  // namespace Tovren::TextValues
