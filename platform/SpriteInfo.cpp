#include "platform/SpriteInfo.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// The value of attribute `name` in a root element's text: it must follow white space (so that
// "width" does not match "data-width") and be quoted.
std::string Attribute(const std::string& root, const std::string& name) {
    // A match that fails a check moves the search on: for "width" in <svg data-width="5"
    // width="8"> the first hit follows a hyphen, so the result is 8.
    for (size_t at = root.find(name); at != std::string::npos; at = root.find(name, at + 1)) {
        if (at == 0 || !std::isspace(static_cast<unsigned char>(root[at - 1])))
            continue;
        size_t eq = root.find_first_not_of(" \t\r\n", at + name.size());
        if (eq == std::string::npos || root[eq] != '=')
            continue;
        size_t q = root.find_first_not_of(" \t\r\n", eq + 1);
        if (q == std::string::npos || (root[q] != '"' && root[q] != '\''))
            continue;
        // The closing quote must be of the same kind as the opening one.
        size_t end = root.find(root[q], q + 1);
        if (end != std::string::npos)
            return root.substr(q + 1, end - q - 1);
    }
    return {};
}

// Any number in a sprite file is a size or place in pixels, or a fraction of one: past this it
// is damage, and would overflow what is computed from it.
constexpr float kMaxMagnitude = 100000.0f;

// The number the text starts with (after white space; "120px" is 120), when it is finite and
// within the bound.
std::optional<float> Number(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    float value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || !std::isfinite(value) || std::fabs(value) > kMaxMagnitude)
        return std::nullopt;
    return value;
}

// A size: as Number, and more than zero.
std::optional<float> Size(std::string_view text) {
    auto value = Number(text);
    return value && *value > 0 ? value : std::nullopt;
}

// The words of a list separated by white space (no string streams: the browser build is
// smaller without them).
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        size_t end = at;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

}  // namespace

SpriteInfo SpriteInfo::Parse(const std::string& svg) {
    SpriteInfo info;
    auto start = svg.find("<svg");
    if (start == std::string::npos)
        return info;
    auto end = svg.find('>', start);
    std::string root = svg.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
    info.found = true;
    info.pixels = {Size(Attribute(root, "width")).value_or(100.0f),
                   Size(Attribute(root, "height")).value_or(100.0f)};
    std::string pivot = Attribute(root, "data-pivot");
    if (!pivot.empty()) {
        auto space = pivot.find(' ');
        info.pivot = {Number(pivot.substr(0, space)).value_or(0.5f),
                      space == std::string::npos ? 0.5f : Number(pivot.substr(space + 1)).value_or(0.5f)};
    }
    if (Attribute(root, "data-facing") == "left")
        info.facing = -1.0f;
    const std::string boxText = Attribute(root, "data-box");
    const std::vector<std::string_view> box = Words(boxText);
    if (box.size() >= 4) {
        auto x = Number(box[0]), y = Number(box[1]), w = Size(box[2]), h = Size(box[3]);
        if (x && y && w && h) {
            info.boxAt = {*x, *y};
            info.boxSize = {*w, *h};
        }
    }
    return info;
}
