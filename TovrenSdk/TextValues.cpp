/*
 * Turns configuration and property text into typed values and turns floating-point values back
 * into text. ParseNumber and ParseBool report a failed conversion as an empty optional and accept
 * no surrounding spaces; ToInt32, ToBool and ToFloat trim first, call them, and throw an error
 * naming the field. Trim and Split return views into the caller's text, so that text must outlive
 * the results.
 */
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

// Builds the exception without throwing it, so the throw stays visible at each call site. The
// message carries the text as given, before trimming.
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
        // An empty piece is kept, so the result has one more piece than there are separators: "a="
        // gives "a" and "", and an empty text gives one empty piece.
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

template <class T>
std::optional<T> ParseNumber(std::string_view t) {
    // from_chars takes no leading '+', which the invariant form allows.
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    T value{};
    const char* end = t.data() + t.size();
    auto [p, ec] = std::from_chars(t.data(), end, value);
    // Reading must stop exactly at the end: "12x" leaves p on the x and fails, as does "12.5" read
    // as an int32_t. A value out of range sets ec.
    if (t.empty() || ec != std::errc() || p != end)
        return std::nullopt;
    return value;
}

// The template's body is visible only here, so another source file can link only against the types
// instantiated below. A new number type needs its own line.
template std::optional<int32_t> ParseNumber<int32_t>(std::string_view);
template std::optional<float> ParseNumber<float>(std::string_view);
template std::optional<double> ParseNumber<double>(std::string_view);

std::optional<bool> ParseBool(std::string_view t) {
    if (EqualsIgnoreCase(t, "true"))
        return true;
    if (EqualsIgnoreCase(t, "false"))
        return false;
    return std::nullopt;
}

int32_t ToInt32(std::string_view field, const std::string& text) {
    if (auto value = ParseNumber<int32_t>(Trim(text)))
        return *value;
    throw Bad(field, text, "a 32-bit decimal integer");
}

bool ToBool(std::string_view field, const std::string& text) {
    if (auto value = ParseBool(Trim(text)))
        return *value;
    throw Bad(field, text, "true or false");
}

float ToFloat(std::string_view field, const std::string& text) {
    // A setting of "inf" or "nan" would poison every rule that compares with it.
    auto value = ParseNumber<float>(Trim(text));
    if (!value || !std::isfinite(*value))
        throw Bad(field, text, "a number");
    return *value;
}

std::string FloatText(float value) {
    char buf[64];
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // value. It adds no terminating zero, so p marks the end of the string.
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, p);
}

std::string DoubleText(double value) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, p);
}

nlohmann::json FloatJson(float value) {
    // JSON has no infinity or NaN.
    if (!std::isfinite(value))
        return nullptr;
    // Through the float's shortest text: the double nearest 1.1f is 1.100000023841858.
    double shortest = 0;
    std::string text = FloatText(value);
    // The result needs no check, since text is what to_chars wrote for a finite float.
    std::from_chars(text.data(), text.data() + text.size(), shortest);
    return shortest;
}

}  // namespace Tovren::TextValues
