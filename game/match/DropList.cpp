/*
 * Turns drop-list text into tower and floor pairs and back. Parse cuts the text at commas and
 * gives Whole both sides of an item's first colon; one bad item throws, so no partial list comes
 * back.
 */
#include "game/match/DropList.h"

#include <charconv>
#include <stdexcept>

namespace DropList {

namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Digits only: no sign, and a number past int's range is refused rather than wrapped.
bool Whole(std::string_view s, int& out) {
    s = Trimmed(s);
    // std::from_chars accepts a leading minus, so "-1" has to be turned away here.
    if (s.empty() || s.front() < '0' || s.front() > '9')
        return false;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), out);
    // In "1:0:2" the floor text is "0:2": reading stops at the second colon, short of the end, so
    // the item is refused.
    return error == std::errc() && end == s.data() + s.size();
}

}  // namespace

std::vector<Drop> Parse(std::string_view text) {
    std::vector<Drop> drops;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // Without a comma, npos + 1 would wrap to 0 and the loop would never end.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (Trimmed(item).empty())
            continue;
        const size_t colon = item.find(':');
        Drop d;
        if (colon == std::string_view::npos || !Whole(item.substr(0, colon), d.tower) ||
            !Whole(item.substr(colon + 1), d.floor))
            throw std::invalid_argument("bad drop \"" + std::string(item) +
                                        "\": expected TOWER:FLOOR with whole numbers, e.g. 1:0");
        drops.push_back(d);
    }
    return drops;
}

std::string Format(const Drop& drop) {
    return std::to_string(drop.tower) + ":" + std::to_string(drop.floor);
}

std::string Format(const std::vector<Drop>& drops) {
    std::string s;
    for (const Drop& d : drops) s += (s.empty() ? "" : ",") + Format(d);
    return s;
}

}  // namespace DropList
